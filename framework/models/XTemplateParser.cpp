// XTemplateParser: template text to blocks, attribute messages and parameters.
#include "models/XTemplateParser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "core/XGlobalObjects.h"
#include "core/XLog.h"
#include "core/XMemoryStream.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XColorTable.h"
#include "platform/CaseMatch.h"

namespace {

// ---- process-wide tables ----------------------------------------------------------------------

const XKeyword kAttributeTable[] = {
    {"name", 1},
    {"frame", 2},
    {"framewh", 3},
    {"textrect", 4},
    {"geometry", 5},
    {"constraint", 6},
    {"label", 7},
    {"imagename", 8},
    {"location", 9},
    {"center", 10},
    {"hiliteforecolor", 11},
    {"hilitebackcolor", 12},
    {"forecolor", 13},
    {"backcolor", 14},
    {"textcolor", 15},
    {"textlitcolor", 16},
    {"effectcolor", 17},
    {"color1", 18},
    {"color2", 19},
    {"color3", 20},
    {"color4", 21},
    {"colorkey", 22},
    {"param", 23},
    {"basepath", 24},
    {"view", 25},
    {"widget", 26},
    {"pushparent", 27},
    {"popparent", 28},
    {"arraywidth", 29},
    {"arrayheight", 30},
    {"arraysize", 31},
    {"arrayBaseIndex", 32},
    {"scratchstr", 33},
    {"paramscratchstr", 34},
    {"commandname", 35},
    {"item", 36},
    {"menu", 37},
    {"createparam", 38},
    {"addtoview", 39},
};

// A function-local static, so the table exists from its first use whatever the order of static
// initialisation. It stays empty until RegisterTemplateAttributes fills it, and until then
// TemplateAttributeId answers 0 for any key.
std::map<std::string, int32>& AttributeTable() {
    static auto* table = NewGlobalObject<std::map<std::string, int32>>("template attributes");
    return *table;
}

// Filled by DefineTemplateConstant; AddValue looks every non-null value with a non-empty key up
// here before it tries any other reading.
std::map<std::string, int32>& Constants() {
    static auto* constants = NewGlobalObject<std::map<std::string, int32>>("template constants");
    return *constants;
}

// The rectangle that "next" and "down" step from. It is shared by all parsers and Build does not
// reset it, so a template that begins with "next" continues from the rectangle left by the one
// before.
XRect gLastRect(0, 0, 0, 0);

// Shared by a template application and the templates it applies to its views.
std::vector<std::string> gActiveTemplates;
// Block lines processed, counted again for each array element. Build zeroes both counters for an
// outermost template, so templates applied inside it draw on the same budget.
uint64 gLineWork = 0;
// Bytes of template text charged through SpendText.
uint64 gTextWork = 0;

// ---- small text helpers -----------------------------------------------------------------------

bool StartsNoCase(const std::string& s, const char* prefix) {
    return platform::StartsWithNoCase(s, prefix);
}

bool EqualNoCase(const char* a, const char* b) {
    return platform::EqualNoCase(a, b);
}

// The key a template's name is compared by, its case ignored: only ever compared.
std::string NameKey(const char* name) {
    return platform::FoldedCase(name ? name : "");
}

// Lines ended by LF or CR LF.
void SplitLines(const std::string& text, std::vector<std::string>& out) {
    out.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // Text that ends in LF gets no extra empty line: "a\n" gives one line, "a\n\nb" gives
            // three. A last line without LF keeps a trailing CR.
            if (start < text.size()) out.push_back(text.substr(start));
            break;
        }
        size_t stop = end;
        // The start test keeps an empty line from looking back at the line before it. One CR goes,
        // not a run of them.
        if (stop > start && text[stop - 1] == '\r') --stop;
        out.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
}

// Ends each line with LF, so a split and join turns CR LF into LF and adds a line end that the
// last line may have lacked.
void JoinLines(const std::vector<std::string>& lines, std::string& out) {
    out.clear();
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
}

// Splits at the first colon, so a value may hold colons itself. Nothing is trimmed: "name: x" has
// the value " x". A line without a colon is all key.
void SplitKeyValue(const std::string& line, std::string& key, std::string& value) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        key = line;
        value.clear();
        return;
    }
    key = line.substr(0, colon);
    value = line.substr(colon + 1);
}

// The lower bound is written as a subtraction because 2147483648 does not fit a 32-bit int, so its
// negation could not be written directly.
int32 Clamp32(int64 v) {
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL - 1) return -2147483647 - 1;
    return int32(v);
}

// Reads leading digits and ignores what follows: "12px" gives 12 and text without a number gives
// 0. strtoll saturates by itself, so an overlong number ends at the 32-bit limit.
int32 DecimalValue(const char* text) {
    return Clamp32(std::strtoll(text ? text : "", nullptr, 10));
}

// A coordinate of the template held within +/- kXTemplateMaxCoordinate. Every rectangle and
// point read from a template goes through these.
int32 Coordinate(int64 v) {
    return int32(std::clamp<int64>(v, -kXTemplateMaxCoordinate, kXTemplateMaxCoordinate));
}

XRect Coordinates(const XRect& r) {
    return XRect(Coordinate(r.left), Coordinate(r.top), Coordinate(r.right), Coordinate(r.bottom));
}

XPoint Coordinates(const XPoint& p) {
    return XPoint(Coordinate(p.x), Coordinate(p.y));
}

// The offsets are 64-bit so that a large index times a large step is added before it is cut. Each
// edge is held on its own, so a rectangle pushed against the limit becomes narrower or flat.
XRect MovedBy(const XRect& r, int64 dx, int64 dy) {
    return XRect(Coordinate(r.left + dx), Coordinate(r.top + dy), Coordinate(r.right + dx), Coordinate(r.bottom + dy));
}

}  // namespace

// ---- tables -----------------------------------------------------------------------------------

void RegisterTemplateAttributes() {
    std::map<std::string, int32>& table = AttributeTable();
    // Assignment rather than insertion, so registering again leaves the same table.
    for (const XKeyword& entry : kAttributeTable) table[entry.name] = entry.id;
    // The numbers repeat between the groups (PROPID_PROFILE_TOTAL_MICROS and CPU_TOTAL_TIME are
    // both 1). That does no harm to the lookup, which goes from name to number.
    static const XKeyword kConstants[] = {
        {"PROPID_PROFILE_TOTAL_MICROS", 1},
        {"PROPID_PROFILE_TOTAL_MEASUREMENTS", 2},
        {"PROPID_PROFILE_AVG_MICROS", 3},
        {"PROPID_PROFILE_PEAK_MICROS", 4},
        {"PROPID_PROFILE_CPU_PERCENT", 5},
        {"PROPID_PROFILE_MICROS_PER_SAMPLE", 6},
        {"PROPID_PROFILE_FRAME_MICROS", 7},
        {"CPU_TOTAL_TIME", 1},
        {"CPU_USER_TIME", 2},
        {"CPU_KERNEL_TIME", 3},
        {"THREAD_PRIORITY", 4},
        {"THREAD_CTSW", 5},
    };
    // Refused only when already defined, by an earlier start in this process.
    for (const XKeyword& entry : kConstants) (void)DefineTemplateConstant(entry.name, entry.id);
}

// 0 stands for an unknown key, which is why the table's ids start at 1. The match is
// case-sensitive: "arrayBaseIndex" is found and "arraybaseindex" is not, unlike the line prefixes
// such as "addfile", which ignore case.
int32 TemplateAttributeId(const char* key) {
    if (!key || !*key) return 0;
    const std::map<std::string, int32>& table = AttributeTable();
    const auto it = table.find(key);
    return it == table.end() ? 0 : it->second;
}

// The first definition wins: emplace leaves an existing name with its old value, and the call then
// answers kXErrFailed.
XResult DefineTemplateConstant(const char* name, int32 value) {
    if (!name || !*name) return kXErrFailed;
    return Constants().emplace(name, value).second ? kXOk : kXErrFailed;
}

// value may be null to ask just whether the name exists; it is left untouched when the name is not
// found.
bool FindTemplateConstant(const char* name, int32* value) {
    if (!name || !*name) return false;
    const std::map<std::string, int32>& constants = Constants();
    const auto it = constants.find(name);
    if (it == constants.end()) return false;
    if (value) *value = it->second;
    return true;
}

// Hands out the variable itself, so a caller can also set where the next "next" or "down" starts.
XRect& TemplateLastRect() {
    return gLastRect;
}

// ---- message text -----------------------------------------------------------------------------

void ParseMessageText(const char* text, XMessage* message) {
    // Reads "name=value,name=value" with no quoting or trimming: "a=1,b=true,c=x" adds an int32, a
    // bool and a string. A value cannot hold a comma, since the comma ends it.
    if (!text || !message) return;
    const std::string all = text;
    size_t start = 0;
    while (start < all.size()) {
        const size_t eq = all.find('=', start);
        // A missing "=" or an empty name ends the reading; the pairs already added stay in the
        // message.
        if (eq == std::string::npos || eq == start) break;
        const std::string name = all.substr(start, eq - start);
        size_t comma = all.find(',', eq + 1);
        const std::string value = all.substr(eq + 1, comma == std::string::npos ? std::string::npos : comma - eq - 1);
        const XString v(value.c_str());
        // Decimal is tried before hexadecimal, so a value of plain digits that could be read both
        // ways is taken as decimal.
        if (v.IsInteger())
            message->AddInt32(name.c_str(), v.IntValue());
        else if (v.IsHexNumber())
            message->AddInt32(name.c_str(), int32(uint32(std::strtoull(value.c_str(), nullptr, 16))));
        else if (EqualNoCase(value.c_str(), "true"))
            message->AddBool(name.c_str(), true);
        else if (EqualNoCase(value.c_str(), "false"))
            message->AddBool(name.c_str(), false);
        else
            message->AddString(name.c_str(), value.c_str());
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// Fills the first integer conversion of a format that comes from the template and copies any other
// as text, so snprintf never meets a conversion without its argument. With value 3, "a%02d/b%d"
// gives "a03/b%d", while "%s" stays as it is and "%%" becomes "%".
void FormatTemplateValue(const char* format, int32 value, XString& out) {
    out = "";
    if (!format) return;
    std::string result;
    bool used = false;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            result += *p++;
            continue;
        }
        if (p[1] == '%') {
            result += '%';
            p += 2;
            continue;
        }
        // % [flags] [width] [.precision] [length] conversion
        const char* q = p + 1;
        // The conversion is rebuilt in spec piece by piece. Length modifiers are skipped below and
        // never copied, because the argument is always a plain int or unsigned: "%ld" is formatted
        // as "%d".
        std::string spec = "%";
        while (*q && std::strchr("-+ #0", *q)) spec += *q++;
        int64 width = 0, precision = 0;
        while (*q >= '0' && *q <= '9') {
            width = width * 10 + (*q - '0');
            // Stops before the number can overflow. q is then left on a digit, which is no integer
            // conversion, so the whole conversion is refused below.
            if (width > 4096) break;
            spec += *q++;
        }
        if (*q == '.') {
            spec += *q++;
            while (*q >= '0' && *q <= '9') {
                precision = precision * 10 + (*q - '0');
                if (precision > 4096) break;
                spec += *q++;
            }
        }
        while (*q && std::strchr("hljzt", *q)) ++q;
        // *q is tested first because strchr also finds the terminating null; without the test a
        // format ending in "%" would count as a conversion.
        const bool integer = *q && std::strchr("diouxXc", *q);
        if (used || !integer || width > 256 || precision > 256) {
            // Not a conversion this value fills: the text stays as written.
            result += *p++;
            // Just the "%" is copied; the characters after it pass through the loop as ordinary
            // text.
            continue;
        }
        spec += *q;
        // Large enough because width and precision were both held to 256 above, which leaves room
        // for a sign, a prefix and the terminator.
        char buffer[600];
        if (*q == 'c')
            std::snprintf(buffer, sizeof buffer, spec.c_str(), int(value));
        else if (*q == 'd' || *q == 'i')
            std::snprintf(buffer, sizeof buffer, spec.c_str(), int(value));
        else
            std::snprintf(buffer, sizeof buffer, spec.c_str(), unsigned(value));
        // Appended as a C string, so a plain "%c" with value 0 adds nothing.
        result += buffer;
        used = true;
        p = q + 1;
    }
    out = result.c_str();
}

// Reads a quoted path and then ",name=value" pairs up to a ";" or the end of the text. The path
// goes in as "imagePath" and the pairs under their own names.
bool ParseImageDescription(const char* text, XMessage& out) {
    if (!text) return false;
    XMemoryStream stream(text, uint32(std::strlen(text)));
    XTokenReader reader(&stream, false);
    XMessage desc;
    XToken t = reader.GetToken();
    if (t.kind != kXTokString) return false;
    desc.AddString("imagePath", t.text.CStr());
    for (;;) {
        t = reader.GetToken();
        if (t.kind == kXTokEnd || t.kind == ';') break;
        if (t.kind != ',') return false;
        const XToken name = reader.GetToken();
        // A name that the tokenizer takes for a type keyword or a property is accepted like a
        // plain identifier.
        if (name.kind != kXTokIdent && name.kind != kXTokTypeKeyword && name.kind != kXTokProperty) return false;
        if (!reader.Expect('=')) return false;
        const XToken v = reader.GetToken();
        // Integers, strings and bools are stored. A value of another kind is passed over and
        // reading goes on, but a pair with no value at all fails.
        if (v.kind == kXTokInt)
            desc.AddInt32(name.text.CStr(), v.intValue);
        else if (v.kind == kXTokString)
            desc.AddString(name.text.CStr(), v.text.CStr());
        else if (v.kind == kXTokBool)
            desc.AddBool(name.text.CStr(), v.boolValue != 0);
        else if (v.kind == kXTokEnd)
            return false;
    }
    // The result is built in desc and handed over here, so a failed parse leaves out unchanged.
    out = desc;
    return true;
}

// Reads "name = value" pairs that follow each other without a separator. The first pair that lacks
// its "=" or its value ends the reading, and the pairs before it are kept.
void ReadTemplateProperties(const char* text, std::vector<XTemplateProperty>& out) {
    out.clear();
    if (!text) return;
    XMemoryStream stream(text, uint32(std::strlen(text)));
    XTokenReader reader(&stream, false);
    for (;;) {
        const XToken name = reader.GetToken();
        if (name.kind == kXTokEnd) break;
        if (!reader.Expect('=')) break;
        XTemplateProperty property;
        property.name = name.text;
        property.value = reader.GetToken();
        if (property.value.kind == kXTokEnd) break;
        // Rectangles and points come straight from the tokenizer here, so they are held to the
        // coordinate range before anyone calculates with them.
        if (property.value.kind == kXTokRect) property.value.rect = Coordinates(property.value.rect);
        if (property.value.kind == kXTokPoint) property.value.point = Coordinates(property.value.point);
        out.push_back(property);
    }
}

// ---- the parser -------------------------------------------------------------------------------

XTemplateParser::XTemplateParser() = default;
XTemplateParser::~XTemplateParser() = default;

bool XTemplateParser::LookupColor(const char* name, XColor& out) {
    return GlobalColorTable().GetColor(name, out) == kXOk;
}

// Builds nothing and answers true so that parsing goes on. False travels back through BuildPending
// and ProcessBlock and ends the template in BuildBlocks.
bool XTemplateParser::BuildView(const char*, const XMessage&, int32) {
    return true;
}

bool XTemplateParser::CreateWidget(const char*, const char*, int32) {
    return true;
}

// ProcessBlock calls this right after the pending view has been built; false ends the template.
bool XTemplateParser::AddToView(const char*) {
    return true;
}

// Running out of memory drops this one parameter and lets the template go on.
void XTemplateParser::DefineParam(const char* path, const XParamDesc& desc) {
    XNumericParam* param = nullptr;
    try {
        param = new XNumericParam(&desc);
    } catch (const std::bad_alloc&) {
        return;
    }
    // The path goes in as an argument of "%s", so a percent sign in it is not read as a
    // conversion. A refused parameter is deleted here; an accepted one must stay alive and no
    // pointer to it is kept here.
    if (!param->Register("%s", path)) delete param;
}

// Logs the first limit that is hit and stays quiet about later ones until Reset. stopped_ makes
// preprocessing drop further includes and BuildBlocks end after the current block.
void XTemplateParser::ReportLimit(const char* what) {
    if (!limitReached_) LogPrintf("XTemplateReader: %s in template \"%s\"; the rest is not built", what, name_.CStr());
    limitReached_ = true;
    stopped_ = true;
}

// The budget belongs to a running Build, so outside one there is no limit. The comparison comes
// before the subtraction because the unsigned difference would wrap round.
uint64 XTemplateParser::TextLeft() const {
    if (gActiveTemplates.empty()) return UINT64_MAX;
    return gTextWork >= kXTemplateMaxTextWork ? 0 : kXTemplateMaxTextWork - gTextWork;
}

bool XTemplateParser::SpendText(uint64 bytes) {
    if (gActiveTemplates.empty()) return true;
    if (bytes <= TextLeft()) {
        gTextWork += bytes;
        return true;
    }
    // Uses up the budget on purpose: every later charge of at least one byte then fails too, also
    // in the templates around this one, so an outer template cannot carry on after an inner one
    // ran over.
    gTextWork = kXTemplateMaxTextWork;
    ReportLimit("over 64 MB of template text");
    return false;
}

// A depth equal to kXTemplateMaxNesting is already refused. The refusal goes through ReportLimit,
// so it stops the rest of the template and not just the one view.
bool XTemplateParser::NestingAllowed(int32 depth) {
    if (depth < kXTemplateMaxNesting) return true;
    ReportLimit("views nested over 256 deep");
    return false;
}

// Clears what one Build gathers. The substitutions, extra definitions, scratch strings and array
// width and height are not cleared here, so values set before Build still count.
void XTemplateParser::Reset() {
    variables_.MakeEmpty();
    attrs_.Clear();
    attrs_.what = 0;
    pendingKeyword_ = "";
    hasPending_ = false;
    arraySize_ = 1;
    arrayBaseIndex_ = 0;
    arrayIndex_ = 0;
    includeStack_.clear();
    expandedBytes_ = 0;
    limitReached_ = false;
    stopped_ = false;
    ResetBuild();
}

// False means nothing was built: the template is already being applied, is nested too deep or has
// no text, BeginBuild refused, or the text budget is used up. A build cut short later, by a limit
// or by a failing view, still answers true.
bool XTemplateParser::Build(const char* templateName) {
    name_ = templateName ? templateName : "";
    Reset();
    const std::string key = NameKey(templateName);
    for (const std::string& active : gActiveTemplates) {
        if (active == key) {
            LogPrintf("XTemplateReader: template \"%s\" is applied inside itself; not applied again", name_.CStr());
            return false;
        }
    }
    if (gActiveTemplates.size() >= kXTemplateMaxIncludeDepth) {
        LogPrintf("XTemplateReader: templates applied more than %u deep at \"%s\"; not applied",
                  kXTemplateMaxIncludeDepth, name_.CStr());
        return false;
    }

    XString fetched;
    if (!FetchTemplate(templateName, fetched) || fetched.IsEmpty()) return false;
    if (!BeginBuild()) return false;

    // Only the outermost template starts the counters afresh. Resetting them for a nested one
    // would let templates that apply each other escape the limits.
    if (gActiveTemplates.empty()) gLineWork = gTextWork = 0;
    // Pushed before the first charge, because SpendText counts nothing while the stack is empty.
    gActiveTemplates.push_back(key);
    if (!SpendText(fetched.Length())) {
        gActiveTemplates.pop_back();
        return false;
    }

    std::string text(fetched.CStr(), fetched.Length());
    // Tabs go before anything is split, so an indented "frame:" is still found as the key "frame"
    // and a line of tabs alone counts as the empty line that ends a block.
    std::string noTabs;
    noTabs.reserve(text.size());
    for (char c : text)
        if (c != '\t') noTabs += c;
    text.swap(noTabs);

    // The template's own name is the first entry, so an include of itself is caught and the depth
    // of its includes counts from 1.
    includeStack_.push_back(key);
    // The order matters: includes can bring in menus, variable lines and "[name]" places, so they
    // are expanded first. Menu blocks go before the variables are gathered, so a "var:" line
    // inside a menu defines nothing. Blocks are built last, from the finished text.
    Preprocess(text);
    RemoveMenuBlocks(text);
    ResolveVariables(text);
    // Included text was already substituted when it came in; this pass also reaches the template's
    // own lines and places whose macro values were set later.
    if (substitutions_.Count() > 0) Substitute(text);
    BuildBlocks(text);

    // Must match the push above. A key left behind would make the next application of this
    // template look like recursion and would keep the counters from being reset.
    gActiveTemplates.pop_back();
    return true;
}

// ---- preprocessing ----------------------------------------------------------------------------

void XTemplateParser::Preprocess(std::string& text) {
    PreprocessLevel(text, uint32(includeStack_.size()));
}

// Reads "macro:name key=value key=value", giving the name to the caller and the pairs to
// substitutions_. False is answered when the line does not start with the lower-case word "macro";
// the caller then takes the text after the colon as the name.
bool XTemplateParser::ParseMacro(const std::string& line, std::string& name) {
    XMemoryStream stream(line.data(), uint32(line.size()));
    XTokenReader reader(&stream, true);
    XToken t = reader.GetToken();
    if (t.kind != kXTokIdent || std::strcmp(t.text.CStr(), "macro") != 0) return false;
    if (!reader.Expect(':')) return true;
    t = reader.GetToken();
    if (t.kind == kXTokEnd) return true;
    name = t.text.CStr();
    reader.GetToken();  // the whitespace after the name
    for (;;) {
        const XToken key = reader.GetToken();
        if (key.kind == kXTokEnd || key.kind == kXTokInvalid) break;
        if (!reader.Expect('=')) break;
        const XToken value = reader.GetToken();
        if (value.kind == kXTokEnd) break;
        // Stored before the named template is fetched, so its "[key]" places find these values.
        // They are not taken back afterwards and also apply to text that follows.
        substitutions_.Insert(key.text.CStr(), value.text.CStr());
        if (reader.GetToken().kind == kXTokEnd) break;  // the separator after the pair
    }
    return true;
}

void XTemplateParser::PreprocessLevel(std::string& text, uint32 depth) {
    std::vector<std::string> lines;
    SplitLines(text, lines);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (StartsNoCase(line, "/*")) {
            size_t j = i + 1;
            while (j < lines.size() && !StartsNoCase(lines[j], "*/")) ++j;
            if (j >= lines.size()) break;  // an open comment ends preprocessing
            i = j;
            continue;
        }
        const bool isMacro = StartsNoCase(line, "macro");
        if (!isMacro && !StartsNoCase(line, "addfile")) {
            out += line;
            out += '\n';
            continue;
        }
        std::string name;
        // An "addfile" line, and a "macro" line that ParseMacro does not recognise, use everything
        // after the colon as the name, spaces included.
        if (!isMacro || !ParseMacro(line, name)) {
            const size_t colon = line.find(':');
            name = colon == std::string::npos ? std::string() : line.substr(colon + 1);
        }
        // After a limit further includes are dropped, while ordinary lines of this level are still
        // copied.
        if (stopped_) continue;
        const std::string key = NameKey(name.c_str());
        bool cycle = false;
        // includeStack_ holds the includes now open and gActiveTemplates the templates being
        // applied around them; meeting either again would never end. Including the same file twice
        // in a row is allowed, since its key is popped in between.
        for (const std::string& open : includeStack_) cycle = cycle || open == key;
        for (const std::string& open : gActiveTemplates) cycle = cycle || open == key;
        if (cycle) {
            LogPrintf("XTemplateReader: \"%s\" includes itself in template \"%s\"; the include is dropped",
                      name.c_str(), name_.CStr());
            continue;
        }
        if (depth >= kXTemplateMaxIncludeDepth) {
            LogPrintf("XTemplateReader: includes nested more than %u deep at \"%s\" in template \"%s\"; dropped",
                      kXTemplateMaxIncludeDepth, name.c_str(), name_.CStr());
            continue;
        }
        XString fetched;
        if (!FetchTemplate(name.c_str(), fetched) || fetched.IsEmpty()) continue;
        std::string included;
        included.reserve(fetched.Length());
        for (const char* p = fetched.CStr(); *p; ++p)
            if (*p != '\t') included += *p;
        // Counted over the whole template and not per include, because the depth limit does not
        // bound repetition: in a chain of ten files that each include the next one twice, the last
        // is brought in 512 times.
        expandedBytes_ += included.size();
        if (expandedBytes_ > kXTemplateMaxText) {
            ReportLimit("included text over 1 MB");
            continue;
        }
        if (!SpendText(included.size())) continue;
        // Done before the included text's own includes are expanded, so a "[key]" may also stand
        // in the name on an "addfile" or "macro" line inside it.
        if (substitutions_.Count() > 0) Substitute(included);
        includeStack_.push_back(key);
        PreprocessLevel(included, depth + 1);
        includeStack_.pop_back();
        out += included;
        if (!included.empty() && included.back() != '\n') out += '\n';
    }
    text.swap(out);
}

// Drops the lines from "menu:" or "menubar:" to the next empty line. Lines of the same block above
// the menu are kept, and so is the empty line, which BuildBlocks needs to end the block.
void XTemplateParser::RemoveMenuBlocks(std::string& text) {
    std::vector<std::string> lines;
    SplitLines(text, lines);
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    bool inMenu = false;
    for (const std::string& line : lines) {
        if (line.empty()) {
            inMenu = false;
            kept.push_back(line);
            continue;
        }
        if (StartsNoCase(line, "menu:") || StartsNoCase(line, "menubar:")) inMenu = true;
        if (!inMenu) kept.push_back(line);
    }
    JoinLines(kept, text);
}

// ---- variables and substitutions --------------------------------------------------------------

void XTemplateParser::ExtractVariableLines(std::string& text) {
    std::vector<std::string> lines;
    SplitLines(text, lines);
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (const std::string& line : lines) {
        if (!StartsNoCase(line, "var:")) {
            kept.push_back(line);
            continue;
        }
        // The search starts at 4, just behind "var:". Without "=" the variable gets an empty
        // value, and a line with an empty name is removed without defining anything.
        const size_t eq = line.find('=', 4);
        const std::string name = line.substr(4, eq == std::string::npos ? std::string::npos : eq - 4);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (!name.empty()) variables_.Insert(name.c_str(), value.c_str());
    }
    JoinLines(kept, text);
}

void XTemplateParser::ResolveVariables(std::string& text) {
    std::string extra = extraDefinitions_;
    // Works on a copy because ExtractVariableLines rewrites its text. Only "var:" lines count in
    // the extra definitions; what remains in the copy is not used.
    ExtractVariableLines(extra);
    ExtractVariableLines(text);
    bool rewrite = false;
    for (XDictNode* n = variables_.FirstNode(); n; n = variables_.NextNode(n)) {
        const char* value = XStringMap::NodeText(n);
        if (!value || !variables_.Find(value)) rewrite = true;
    }
    if (!rewrite) return;
    std::vector<std::string> lines;
    SplitLines(text, lines);
    for (std::string& line : lines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string value = line.substr(colon + 1);
        if (value.empty()) continue;
        // The whole value has to be a variable's name, and it is replaced once. With
        // "var:w=0,0,80,20" the line "frame:w" becomes "frame:0,0,80,20", while "frame:w,1" stays;
        // a replacement that names another variable is not looked up again.
        const char* replacement = variables_.Find(value.c_str());
        if (!replacement) continue;
        // A long value named on many lines makes text of their product.
        const size_t length = std::strlen(replacement);
        if (length > value.size() && !SpendText(length - value.size())) {
            // With the text emptied, nothing is left for BuildBlocks to build once the budget is
            // gone.
            text.clear();
            return;
        }
        line = line.substr(0, colon + 1) + replacement;
    }
    JoinLines(lines, text);
}

// Copies the text token by token and puts the stored value in place of each "[name]" it knows; an
// unknown name stays with its brackets. Inserted values go to out and are not read again, so a
// value that contains "[name]" cannot set off another replacement.
void XTemplateParser::Substitute(std::string& text) {
    XMemoryStream stream(text.data(), uint32(text.size()));
    XTokenReader reader(&stream, true);
    std::string out;
    out.reserve(text.size());
    // Writes a token back: numbers keep the minus sign the tokenizer leaves out of their
    // text, and the whitespace that ends an invalid token stays.
    auto written = [&](const XToken& t, uint32 before, uint32 after) {
        std::string s = t.text.CStr();
        const bool number = t.kind == kXTokInt || t.kind == kXTokFloat || t.kind == kXTokPoint ||
                            t.kind == kXTokColor || t.kind == kXTokRect;
        const uint32 len = t.text.Length();
        // after-len-1 is the character just before the number's digits, and it must not lie before
        // this token. For "-12" read from position 4 to 7, len is 2 and position 4 holds the
        // minus. The first test keeps the unsigned subtraction from wrapping.
        if (number && after >= len + 1 && after - len - 1 >= before && text[after - len - 1] == '-') s = "-" + s;
        if (t.kind == kXTokInvalid && after > before && after <= text.size()) {
            const char last = text[after - 1];
            if ((last == ' ' || last == '\n' || last == '\r' || last == '\t' || last == '\v' || last == '\f') &&
                (s.empty() || s.back() != last))
                s += last;
        }
        return s;
    };
    for (;;) {
        uint32 before = stream.Position();
        XToken t = reader.GetToken();
        uint32 after = stream.Position();
        if (t.kind == kXTokEnd) {
            out += t.text.CStr();
            break;
        }
        if (t.kind != '[') {
            out += written(t, before, after);
            continue;
        }
        // A name may consist of several tokens, so everything up to the first "]" is joined. A
        // second "[" inside is part of the name.
        std::string joined;
        bool closed = false;
        for (;;) {
            before = stream.Position();
            t = reader.GetToken();
            after = stream.Position();
            if (t.kind == kXTokEnd) {
                joined += t.text.CStr();
                break;
            }
            if (t.kind == ']') {
                closed = true;
                break;
            }
            joined += written(t, before, after);
        }
        const char* value = closed ? substitutions_.Find(joined.c_str()) : nullptr;
        if (value) {
            // A long value named many times makes text of their product.
            const size_t length = std::strlen(value);
            // Only growth is charged, and the 2 stands for the brackets: replacing "[w]" by five
            // characters adds 5 - 1 - 2 = 2.
            if (length > joined.size() + 2 && !SpendText(length - joined.size() - 2)) {
                text.clear();
                return;
            }
            out += value;
        } else {
            out += '[';
            out += joined;
            if (closed) out += ']';
        }
        // An unclosed "[" has read the stream to its end, and its text was copied above.
        if (!closed) break;
    }
    text.swap(out);
}

// ---- blocks -----------------------------------------------------------------------------------

void XTemplateParser::BuildBlocks(const std::string& text) {
    std::vector<std::string> lines;
    SplitLines(text, lines);
    std::vector<std::string> block;
    bool blockTooLong = false;
    // Builds the gathered block once per array element and makes ready for the next block. The
    // first pass always runs, so an array size of 0 or less still builds one element; a size of 3
    // gives indexes 0, 1 and 2.
    auto finishBlock = [&]() -> bool {
        if (block.empty()) return true;
        bool ok = ProcessBlock(block, 0);
        const int32 size = arraySize_;
        for (int32 i = 1; ok && i < size; ++i) ok = ProcessBlock(block, i);
        arraySize_ = 1;
        arrayBaseIndex_ = 0;
        // Must go back to 0, because AddRect lays an array out downwards when the height is not 0;
        // a later row would otherwise turn into a column. arrayWidth_ is left alone and carries
        // over to later blocks.
        arrayHeight_ = 0;
        block.clear();
        blockTooLong = false;
        return ok && !stopped_;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) {
            if (!finishBlock()) return;
            continue;
        }
        // Comment lines are skipped without ending the block, so they may stand between the
        // attributes of one view.
        if (StartsNoCase(line, "comment") || StartsNoCase(line, "//")) continue;
        if (StartsNoCase(line, "/*")) {
            while (i + 1 < lines.size() && !StartsNoCase(lines[i + 1], "*/")) ++i;
            // Stops on the closing line, and the loop's own step then moves past it. Without a
            // closing line the rest of the text is skipped.
            ++i;
            continue;
        }
        if (block.size() >= kXTemplateMaxBlockLines) {
            if (!blockTooLong)
                LogPrintf("XTemplateReader: a block of template \"%s\" has over %u lines; the rest of it is dropped",
                          name_.CStr(), kXTemplateMaxBlockLines);
            blockTooLong = true;
            continue;
        }
        block.push_back(line);
        std::string key, value;
        SplitKeyValue(line, key, value);
        // These values are taken while the block is gathered because the first pass over it
        // already needs them; an "arraysize" on the block's last line therefore counts for all its
        // lines.
        switch (TemplateAttributeId(key.c_str())) {
            case kXAttrArraySize: {
                int32 size = DecimalValue(value.c_str());
                if (size > kXTemplateMaxArraySize) {
                    LogPrintf("XTemplateReader: array of %d in template \"%s\" cut to %d", size, name_.CStr(),
                              kXTemplateMaxArraySize);
                    size = kXTemplateMaxArraySize;
                }
                arraySize_ = size;
                break;
            }
            case kXAttrArrayBaseIndex: arrayBaseIndex_ = DecimalValue(value.c_str()); break;
            case kXAttrScratchStr: scratch_ = value.c_str(); break;
            case kXAttrParamScratchStr: paramScratch_ = value.c_str(); break;
            default: break;
        }
    }
    // The last block need not be followed by an empty line.
    finishBlock();
}

// One pass over a block for one array element. Attributes collect in attrs_ until the view they
// belong to is built; false ends the whole template.
bool XTemplateParser::ProcessBlock(const std::vector<std::string>& lines, int32 index) {
    arrayIndex_ = index;
    std::string key, value;
    for (size_t n = 0; n < lines.size(); ++n) {
        // Counts the repeats too: a block of 100 lines with an array size of 1000 uses 100000
        // lines of the budget.
        if (++gLineWork > kXTemplateMaxLineWork) {
            ReportLimit("over 1000000 block lines");
            return false;
        }
        if (!SpendText(lines[n].size())) return false;
        SplitKeyValue(lines[n], key, value);
        const int32 id = TemplateAttributeId(key.c_str());
        switch (id) {
            case kXAttrView:
                pendingKeyword_ = value.c_str();
                hasPending_ = true;
                // Attributes belong to the view line above them, so whatever was gathered before
                // this line is dropped.
                attrs_.Clear();
                break;
            case kXAttrWidget: {
                std::string properties;
                size_t m = n + 2;
                for (; m < lines.size() && lines[m] != "}"; ++m) {
                    properties += lines[m];
                    properties += '\n';
                }
                n = m;
                if (!CreateWidget(value.c_str(), properties.c_str(), index)) return false;
                break;
            }
            case kXAttrPushParent:
                if (!PushParent()) return false;
                break;
            case kXAttrPopParent:
                if (!PopParent()) return false;
                break;
            case kXAttrArrayWidth: arrayWidth_ = DecimalValue(value.c_str()); break;
            case kXAttrArrayHeight: arrayHeight_ = DecimalValue(value.c_str()); break;
            // BuildBlocks has already taken these. They are listed so that they do not reach the
            // default case and become attributes of the view.
            case kXAttrArraySize:
            case kXAttrArrayBaseIndex:
            case kXAttrScratchStr:
            case kXAttrParamScratchStr: break;
            // BuildParam goes through the whole block itself, including the lines above this one,
            // so the pass ends here.
            case kXAttrCreateParam: BuildParam(lines, n); return true;
            case kXAttrAddToView:
                // The view has to exist before it can be added, so it is built now instead of at
                // the end of the block.
                if (!BuildPending(index)) return false;
                if (!AddToView(value.c_str())) return false;
                break;
            default: AddValue(attrs_, key.c_str(), value.c_str(), index); break;
        }
    }
    return BuildPending(index);
}

bool XTemplateParser::BuildPending(int32 index) {
    if (!hasPending_) return true;
    // Counts from 1 and is given just for real arrays; a single view gets no such attribute.
    if (arraySize_ > 1) attrs_.AddInt32("currentArrayIndex", index + 1);
    const XString keyword = pendingKeyword_;
    const bool ok = BuildView(keyword.CStr(), attrs_, index);
    // Cleared whether or not the view was built, so that "addtoview" followed by the end of the
    // block does not build it twice.
    pendingKeyword_ = "";
    hasPending_ = false;
    attrs_.Clear();
    return ok;
}

// Gathers the other lines of the block into a message of their own, so the attributes collected
// for a view are not mixed in, and makes the parameter's description from them.
void XTemplateParser::BuildParam(const std::vector<std::string>& lines, size_t createLine) {
    std::string key, path;
    SplitKeyValue(lines[createLine], key, path);
    XMessage scratch;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (n == createLine) continue;
        std::string k, v;
        SplitKeyValue(lines[n], k, v);
        AddValue(scratch, k.c_str(), v.c_str(), 0);
    }
    if (path.empty()) return;
    XParamDesc desc;
    desc.id = -1;
    desc.min = scratch.GetFloat("min");
    desc.max = scratch.GetFloat("max");
    desc.defaultValue = scratch.GetInt32("default");
    int32 steps = scratch.GetInt32("maxsteps");
    // With maxsteps at 0 the steps follow from max: 127 gives 128 and 7.5 gives 8. The range is
    // checked before the conversion because converting a double that does not fit an int32 is
    // undefined; too large a value becomes 2147483647, too small a one or NaN becomes 0.
    if (steps == 0) {
        const double s = std::trunc(desc.max + 1.0);
        steps = (s >= -2147483648.0 && s <= 2147483647.0) ? int32(s) : (s > 0 ? 2147483647 : 0);
    }
    desc.steps = steps;
    const char* units = scratch.GetString("units");
    desc.unit = !std::strcmp(units, "integer") ? kXUnitInteger : (!std::strcmp(units, "boolean") ? kXUnitOnOff : 0);
    desc.flags = 0;
    XString last;
    XString(path.c_str()).LastPathComponent(last);
    // The parameter is named after the last part of its path, cut to the size of the name field.
    std::snprintf(desc.name, sizeof desc.name, "%s", last.CStr());
    DefineParam(path.c_str(), desc);
}

// Repairs a frame whose right or bottom edge lies before its left or top: left 100 and right 50
// give right 110. The comparison avoids overflow near the largest int32. Equal edges are left as
// they are.
XRect TemplateFrame(const XRect& frame) {
    XRect f = frame;
    if (f.right < f.left) f.right = f.left > 0x7FFFFFFF - 10 ? 0x7FFFFFFF : f.left + 10;
    if (f.bottom < f.top) f.bottom = f.top > 0x7FFFFFFF - 10 ? 0x7FFFFFFF : f.top + 10;
    return f;
}

// Replaces the first "%" and the character after it: with index 2, "Ch %i" becomes "Ch 3", and
// "%s" takes the scratch text. Another character after the "%" is removed with it. False means
// there was no "%" and the label is unchanged.
bool ExpandArrayLabel(std::string& label, int32 index, const char* scratch) {
    const size_t at = label.find('%');
    if (at == std::string::npos) return false;
    std::string replacement;
    if (at + 1 < label.size()) {
        if (label[at + 1] == 'i')
            replacement = std::to_string(static_cast<int64>(index) + 1);
        else if (label[at + 1] == 's')
            replacement = scratch ? scratch : "";
    }
    // The minimum covers a "%" at the very end, where there is one character to replace and not
    // two.
    label.replace(at, std::min<size_t>(2, label.size() - at), replacement);
    return true;
}

// ---- values -----------------------------------------------------------------------------------

void XTemplateParser::AddRect(XMessage& message, const char* key, int32 id, const char* value, int32 index) {
    const std::string v = value;
    const bool isFrame = id == kXAttrFrame;
    const bool framewh = id == kXAttrFrameWH;
    // Stored as an empty rectangle; gLastRect is not touched, so a following "next" still steps
    // from the rectangle before.
    if (EqualNoCase(value, "client")) {
        message.AddRect(key, XRect(0, 0, 0, 0));
        return;
    }
    const bool next = StartsNoCase(v, "next");
    const bool down = StartsNoCase(v, "down");
    if (next || down) {
        int64 step = next ? arrayWidth_ : arrayHeight_;
        // Both words have four letters, so position 4 holds the comma in either case: "next,30"
        // steps by 30 instead of the array width.
        if (v.size() > 4 && v[4] == ',') step = DecimalValue(v.c_str() + 5);
        XRect r = Coordinates(gLastRect);
        // Only the first element moves gLastRect, and the later ones are measured from it. With
        // the last left edge at 10 and an array width of 20, "next" puts element 0 at 30 and
        // element 2 at 30 + 2 * 20 = 70.
        if (index == 0) {
            r = next ? MovedBy(r, step, 0) : MovedBy(r, 0, step);
            gLastRect = r;
        } else if (isFrame) {
            r = next ? MovedBy(r, int64(index) * arrayWidth_, 0) : MovedBy(r, 0, int64(index) * arrayHeight_);
        }
        message.AddRect(key, r);
        return;
    }
    XRect r = Coordinates(XString(value).ToRect());
    // Here the last two numbers are a width and a height: "10,20,100,30" becomes 10,20,110,50. The
    // numbers were held to the coordinate range before being added, and the sums are held again.
    if (framewh) r = Coordinates(XRect(r.left, r.top, r.left + r.right, r.top + r.bottom));
    // Set before the array offset is added, so it holds the rectangle as written in the template.
    // "textrect" and "constraint" pass through here as well and move the starting point of the
    // next "next".
    gLastRect = r;
    // An array with a height runs down, otherwise it runs across: with 0,0,20,10 and a height of
    // 12, element 2 lies at 0,24,20,34.
    if ((isFrame || framewh) && index > 0)
        r = arrayHeight_ != 0 ? MovedBy(r, 0, int64(index) * arrayHeight_) : MovedBy(r, int64(index) * arrayWidth_, 0);
    // "framewh" is stored in the form of a "frame", so whoever builds the view finds both under
    // one key.
    message.AddRect(framewh ? "frame" : key, r);
}

// Chooses the type of an attribute. Constants, numbers and true or false are recognised by the
// value alone, before the key is considered, so a label that is just "12" is stored as an int32
// without a "labelArg".
void XTemplateParser::AddValue(XMessage& message, const char* key, const char* value, int32 index) {
    if (!key || !value) return;
    if (!*key) return;
    const XString v(value);
    int32 constant = 0;
    if (FindTemplateConstant(value, &constant)) {
        message.AddInt32(key, constant);
        return;
    }
    if (v.IsInteger()) {
        message.AddInt32(key, DecimalValue(value));
        return;
    }
    if (v.IsFloat()) {
        message.AddFloat(key, float(std::strtod(value, nullptr)));
        return;
    }
    if (EqualNoCase(value, "true") || EqualNoCase(value, "false")) {
        message.AddBool(key, EqualNoCase(value, "true"));
        return;
    }
    // Added in 64 bits and then held, since both parts can come from large template numbers. With
    // a base index of 4 the second element (index 1) gets 5.
    const int32 base = Clamp32(int64(index) + arrayBaseIndex_);
    const int32 id = TemplateAttributeId(key);
    XString formatted;
    switch (id) {
        case kXAttrFrame:
        case kXAttrFrameWH:
        case kXAttrTextRect:
        case kXAttrConstraint: AddRect(message, key, id, value, index); return;
        case kXAttrImageName:
            // A leading quote marks a description with properties, which goes in under "imageDesc"
            // if it can be read; otherwise nothing is added. Without the quote the value is a
            // plain image name.
            if (value[0] == '"') {
                XMessage desc;
                if (ParseImageDescription(value, desc)) message.AddMessage("imageDesc", desc);
            } else {
                message.AddString(key, value);
            }
            return;
        case kXAttrLocation:
        case kXAttrCenter: message.AddPoint(key, Coordinates(v.ToPoint())); return;
        case kXAttrParam: {
            // A value of exactly "%s" stands for the block's parameter scratch string, which is
            // then a format itself: "ch%d" with base 2 gives "ch2".
            FormatTemplateValue(!std::strcmp(value, "%s") ? paramScratch_.CStr() : value, base, formatted);
            message.AddString(key, formatted.CStr());
            return;
        }
        case kXAttrBasePath:
            FormatTemplateValue(value, base, formatted);
            message.AddString(key, formatted.CStr());
            return;
        case kXAttrItem:
            // Items are numbered by the plain element index; the array's base index is not added.
            FormatTemplateValue(value, index, formatted);
            message.AddString(key, formatted.CStr());
            return;
        default: break;
    }
    // Relies on the ids of the colour attributes being consecutive, 11 to 22 in kAttributeTable. A
    // colour attribute with an id outside that range would not be read as a colour here.
    if (id >= kXAttrHiliteForeColor && id <= kXAttrColorKey) {
        XColor c(0, 0, 0, 255);
        // A name in the colour table goes first; any other value is read as a written colour.
        if (!LookupColor(value, c)) c = v.ToColor();
        message.AddColor(key, c);
        return;
    }
    // The second test takes in spellings such as "Label", which the case-sensitive table does not
    // know. The text is stored as written, with the element's number beside it.
    if (id == kXAttrLabel || EqualNoCase(key, "label")) {
        message.AddString("label", value);
        message.AddInt32("labelArg", base);
        return;
    }
    // Keys without a rule of their own end here, and the first token decides whether the value is
    // also stored as a rectangle, point or colour.
    XMemoryStream stream(value, uint32(v.Length()));
    XTokenReader reader(&stream, true);
    const XToken first = reader.GetToken();
    if (first.kind == kXTokRect || first.kind == kXTokPoint || first.kind == kXTokColor) {
        // The tokenizer leaves a leading minus sign out of the value: read the token's own
        // characters, sign included.
        const uint32 end = stream.Position() < v.Length() ? stream.Position() : v.Length();
        const XString text(std::string(value, end).c_str());
        if (first.kind == kXTokRect)
            message.AddRect(key, Coordinates(text.ToRect()));
        else if (first.kind == kXTokPoint)
            message.AddPoint(key, Coordinates(text.ToPoint()));
        else
            message.AddColor(key, text.ToColor());
    }
    // Reached after a typed value too, so such a key is also added as text with the element's
    // number filled in.
    FormatTemplateValue(value, base, formatted);
    message.AddString(key, formatted.CStr());
}
