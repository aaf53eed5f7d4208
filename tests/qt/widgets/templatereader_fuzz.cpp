// libFuzzer target: layout templates built into real views on Qt's offscreen platform. The
// input is cut at lines "==" into templates named t0, t1, ...; t0 is applied to a host
// widget with the widget set's keywords registered, the others are what its "addfile",
// "macro" and "addtoview" lines can name (recursive ones too). The host, its views and
// widgets, and any windows the template built are deleted again. Must end without a crash,
// a hang or a leak.
#include <QPointer>
#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzTemplateSupport.h"
#include "QtViewTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XQView.h"
#include "qt/views/XResourceManager.h"
#include "qt/views/XTemplateReader.h"
#include "qt/views/XWindow.h"
#include "qt/widgets/XWidgetControls.h"

namespace fs = std::filesystem;

namespace {

fs::path gTop;

void RemoveTop() {
    std::error_code ec;
    fs::remove_all(gTop, ec);
}

// The reader with two changes for fuzzing: the windows it builds (which belong to nobody)
// are remembered for deletion, and parameter blocks build and drop their parameter instead
// of registering it for the rest of the process.
class FuzzReader : public XTemplateReader {
public:
    FuzzReader(const char* name, std::vector<XView*>& windows) : XTemplateReader(name), windows_(windows) {}

protected:
    bool BuildView(const char* keyword, const XMessage& attrs, int32 index) override {
        XView* before = LastView();
        const bool ok = XTemplateReader::BuildView(keyword, attrs, index);
        XView* built = LastView();
        if (built && built != before && built->IsWindow() && !built->Parent() &&
            std::find(windows_.begin(), windows_.end(), built) == windows_.end())
            windows_.push_back(built);
        return ok;
    }
    bool AddToView(const char* templateName) override {
        if (!LastView()) return true;
        FuzzReader nested(templateName, windows_);
        nested.ApplyTemplate(LastView(), LastView());
        return !nested.LimitReached();
    }
    void DefineParam(const char*, const XParamDesc& desc) override {
        XNumericParam param(&desc);
        (void)param.StepCount();
    }

private:
    std::vector<XView*>& windows_;
};

}  // namespace

// fontconfig keeps some pattern memory only through pointers LeakSanitizer cannot see, the
// first time Qt asks it for a font; it is the library's, not the views'.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "templatereader-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    gTop = pattern;
    for (const char* dir : {"machine", "config", "data"}) fs::create_directories(gTop / dir);
    setenv("TARNHOLT_ROOT", (gTop / "machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (gTop / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (gTop / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::atexit(RemoveTop);

    th::test::FrameworkApp("templatereader_fuzz");
    InstallWidgetControls();
    InitGuiModule();
    (void)DefineTemplateConstant("FUZZ_CONST", 7);  // defined once, in a fresh process
    // A parameter of the program's for the show rules to follow ("showparam:fuzz\show").
    static XParamDesc showDesc;
    showDesc.max = 3;
    showDesc.steps = 4;
    static XNumericParam* showParam = new XNumericParam(&showDesc);
    (void)showParam->Register("fuzz\\show");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> texts = th::test::SplitFuzzTemplates(data, size);
    XResourceManager& resources = XResourceManager::Global();
    resources.FlushCaches();
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string name = "t" + std::to_string(i);
        resources.AddPackedTemplate(name.c_str(), texts[i].data(), int(texts[i].size()));
    }

    std::vector<XView*> windows;
    XQView* host = new XQView();
    host->resize(400, 300);
    {
        FuzzReader reader("t0", windows);
        reader.ApplyTemplateToHost(host);
    }
    // The host deletes the windows its template built; those still there go here.
    const std::vector<QPointer<XView>> left(windows.begin(), windows.end());
    th::test::DeleteHost(host);
    for (auto it = left.rbegin(); it != left.rend(); ++it) delete it->data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resources.FlushCaches();
    return 0;
}
