// libFuzzer target: layout templates built into JUCE views, without a display. The input
// is cut at lines "==" into templates named t0, t1, ...; t0 is applied to a root view with
// the registered keywords, the others are what its "addfile", "macro" and "addtoview"
// lines can name (recursive ones too). The tree is deleted again. Must end without a
// crash, a hang or a leak.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzTemplateSupport.h"
#include "JuceViewSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XView.h"

namespace fs = std::filesystem;

namespace {

fs::path gTop;
std::vector<std::string> gTexts;

void RemoveTop() {
    std::error_code ec;
    fs::remove_all(gTop, ec);
}

bool FromInput(const char* name, XString& out) {
    const std::string n = name ? name : "";
    if (n.size() < 2 || n[0] != 't') return false;
    const size_t i = std::strtoul(n.c_str() + 1, nullptr, 10);
    if (i >= gTexts.size() || n != "t" + std::to_string(i)) return false;
    out = gTexts[i].c_str();
    return true;
}

// The reader with parameter blocks that build and drop their parameter instead of
// registering it for the rest of the process.
class FuzzReader : public XTemplateReader {
public:
    using XTemplateReader::XTemplateReader;

protected:
    bool AddToView(const char* templateName) override {
        if (!LastView()) return true;
        FuzzReader nested(templateName);
        nested.ApplyTo(LastView());
        return !nested.LimitReached();
    }
    void DefineParam(const char*, const XParamDesc& desc) override {
        XNumericParam param(&desc);
        (void)param.StepCount();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "jucetemplates-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    gTop = pattern;
    for (const char* dir : {"machine", "config", "data"}) fs::create_directories(gTop / dir);
    setenv("TARNHOLT_ROOT", (gTop / "machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (gTop / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (gTop / "data").c_str(), 1);
    unsetenv("DISPLAY");
    std::atexit(RemoveTop);

    static juce::ScopedJuceInitialiser_GUI* gui = new juce::ScopedJuceInitialiser_GUI();
    (void)gui;
    InitGuiModule();
    (void)DefineTemplateConstant("FUZZ_CONST", 7);  // defined once, in a fresh process
    XTemplateReader::SetTextSource(&FromInput);
    // A parameter of the program's for the show rules to follow ("showparam:fuzz\show").
    static XParamDesc showDesc;
    showDesc.max = 3;
    showDesc.steps = 4;
    static XNumericParam* showParam = new XNumericParam(&showDesc);
    (void)showParam->Register("fuzz\\show");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gTexts = th::test::SplitFuzzTemplates(data, size);
    XView::ResetTemplateDefaults();
    XView root(XRect(0, 0, 400, 300));
    {
        FuzzReader reader("t0");
        reader.ApplyTo(&root);
    }
    th::test::DeleteViewTree(root);
    return 0;
}
