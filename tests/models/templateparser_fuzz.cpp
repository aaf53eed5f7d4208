// libFuzzer target: the layout-template parser on arbitrary text. The input is cut at lines
// "==" into templates named t0, t1, ...; t0 is built, the others are what its "addfile",
// "macro" and "addtoview" lines can name, so includes, macros and nested templates (also
// recursive ones) are exercised. Must end without a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XTemplateParser.h"

namespace {

class FuzzParser : public XTemplateParser {
public:
    explicit FuzzParser(const std::vector<std::string>& texts, int depth) : texts_(texts), depth_(depth) {}
    size_t views = 0;

protected:
    bool FetchTemplate(const char* name, XString& out) override {
        const std::string n = name;
        if (n.size() < 2 || (n[0] != 't' && n[0] != 'T')) return false;
        size_t i = 0;
        for (size_t k = 1; k < n.size(); ++k) {
            if (n[k] < '0' || n[k] > '9') return false;
            i = i * 10 + size_t(n[k] - '0');
            if (i > 1000) return false;
        }
        if (i >= texts_.size()) return false;
        out = texts_[i].c_str();
        return true;
    }
    bool LookupColor(const char* name, XColor& out) override {
        if (name[0] != 'c') return false;
        out = XColor(1, 2, 3, 255);
        return true;
    }
    bool BuildView(const char*, const XMessage& attrs, int32) override {
        ++views;
        const char* args = attrs.GetString("messageArgs");
        if (args && *args) {
            XMessage m;
            ParseMessageText(args, &m);
        }
        return true;
    }
    bool CreateWidget(const char*, const char* properties, int32) override {
        std::vector<XTemplateProperty> list;
        ReadTemplateProperties(properties, list);
        return true;
    }
    bool AddToView(const char* name) override {
        // As the Qt reader does: a nested parser for the view just built.
        FuzzParser nested(texts_, depth_ + 1);
        nested.Build(name);
        views += nested.views;
        return !nested.LimitReached();
    }
    // Parameters are built and destroyed, never registered: the directory would only grow.
    void DefineParam(const char*, const XParamDesc& desc) override {
        XNumericParam param(&desc);
        (void)param.StepCount();
    }

private:
    const std::vector<std::string>& texts_;
    int depth_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (RegisterTemplateAttributes(), (void)DefineTemplateConstant("FUZZ_CONST", 7), true);
    (void)registered;
    std::vector<std::string> texts(1);
    std::string line;
    const std::string all(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string l = all.substr(start, end - start);
        if (l == "==")
            texts.emplace_back();
        else
            texts.back() += l + "\n";
        start = end + 1;
    }
    FuzzParser parser(texts, 0);
    parser.Build("t0");
    return 0;
}
