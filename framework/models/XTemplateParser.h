// XTemplateParser: the toolkit-free part of the layout-template reader.
//
// A layout template is text in the description language. The parser expands its includes
// ("addfile:NAME") and macros ("macro:NAME key=value ..."), drops comments and menu blocks,
// resolves variables ("var:NAME=VALUE") and bracketed macro names ("[key]"), splits the text
// into blocks at empty lines and turns each block's "key:value" lines into typed fields of
// one attribute message. What is built from the blocks (views, widgets, the parent stack,
// nested templates) is left to a subclass through the build operations below; the Qt
// views' reader is XTemplateReader (framework/qt). Parameter blocks ("createparam") are
// built here.
//
// A line's key is the text before its first ":" and its value everything after it, spaces
// included. Values become, by the first rule that applies: a named constant (int32), an
// integer (int32), a number with one "." (float), "true"/"false" (bool), then by the key's
// attribute id a rectangle, an image description, a point, a colour, or a string; see
// AddValue.
//
// Values that are formatted with the array index ("param", "basepath", "item" and keys
// outside the attribute table) take at most one integer conversion ("%d", "%03i", "%x",
// ...); any other "%" sequence is copied as it stands, so template text is never a printf
// format.
//
// Limits of one template application, nested templates included, each ended with a log
// line: includes 16 deep and never of a template that is being included or applied
// already; 1 MB of expanded text; arrays of 1024; 4096 lines to a block; 1000000 block
// lines processed in all; views nested 256 deep (the readers count a view's depth in its
// whole tree, so that templates applied to views of other templates add no levels past
// it, and refuse a parent whose children would lie deeper).
//
// GUI thread only; the attribute table, the constants and the last rectangle are
// process-wide and not locked.
#pragma once

#include <string>
#include <vector>

#include "core/XColor.h"
#include "core/XDictionary.h"
#include "core/XMessage.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTokenizer.h"
#include "core/XTypes.h"

struct XParamDesc;

// Attribute ids (0: a key outside the table).
enum : int32 {
    kXAttrName = 1,
    kXAttrFrame = 2,
    kXAttrFrameWH = 3,
    kXAttrTextRect = 4,
    kXAttrGeometry = 5,
    kXAttrConstraint = 6,
    kXAttrLabel = 7,
    kXAttrImageName = 8,
    kXAttrLocation = 9,
    kXAttrCenter = 10,
    kXAttrHiliteForeColor = 11,
    kXAttrColorKey = 22,
    kXAttrParam = 23,
    kXAttrBasePath = 24,
    kXAttrView = 25,
    kXAttrWidget = 26,
    kXAttrPushParent = 27,
    kXAttrPopParent = 28,
    kXAttrArrayWidth = 29,
    kXAttrArrayHeight = 30,
    kXAttrArraySize = 31,
    kXAttrArrayBaseIndex = 32,
    kXAttrScratchStr = 33,
    kXAttrParamScratchStr = 34,
    kXAttrCommandName = 35,
    kXAttrItem = 36,
    kXAttrMenu = 37,
    kXAttrCreateParam = 38,
    kXAttrAddToView = 39,
};

constexpr uint32 kXTemplateMaxIncludeDepth = 16;
constexpr uint32 kXTemplateMaxText = 1u << 20;
constexpr int32 kXTemplateMaxArraySize = 1024;
constexpr uint32 kXTemplateMaxBlockLines = 4096;
constexpr uint32 kXTemplateMaxLineWork = 1000000;
// The bytes of template text one application may go through: its own text and that of every
// template it includes or applies to its views, the text that variables and macros expand to,
// and each block line once for every element of its array. Each of these reads or makes text
// again, so that a short template could otherwise make gigabytes and keep the reader busy for
// hours; a skin goes through a few megabytes at most.
constexpr uint64 kXTemplateMaxTextWork = uint64(64) << 20;
// How deep views (and the widgets a template embeds) may nest: a root view is at depth 0,
// its children at 1. Walks over a view tree recurse once for each level; no layout needs
// more than a few dozen.
constexpr int32 kXTemplateMaxNesting = 256;
// The coordinates a template may give (each edge of a frame, each point), held within
// +/- this: views and the toolkit take widths, moves and offsets of them, which must stay
// in the int32 range; no screen is near this size.
constexpr int32 kXTemplateMaxCoordinate = 1 << 24;

// Fills the attribute table and the performance constants (PROPID_..., CPU_..., THREAD_...).
void RegisterTemplateAttributes();
// The id of a key (case as written), 0 when it is not in the table or the table is empty.
int32 TemplateAttributeId(const char* key);
// 0, or kXErrFailed when the name is already defined (or null or empty).
XResult DefineTemplateConstant(const char* name, int32 value);
bool FindTemplateConstant(const char* name, int32* value);
// The process-wide last rectangle of "frame" values.
XRect& TemplateLastRect();

// Items name=value separated by ","; decimal integers, hexadecimal numbers ("ff", "0x1F"),
// true and false become int32 and bool fields, anything else a string. Stops at the first
// empty name.
void ParseMessageText(const char* text, XMessage* message);
// out = format with its first integer conversion replaced by value (see above).
void FormatTemplateValue(const char* format, int32 value, XString& out);
// An image description: a quoted path ("imagePath"), then ", name = value" items (int32,
// quoted string or bool), ended by ";" or the end. False, and out left alone, when it is
// malformed.
bool ParseImageDescription(const char* text, XMessage& out);

// The label of an array block's view: its first "%" and the character after it are
// replaced, "%i" by index + 1, "%s" by scratch, "%" with any other character (or at the
// end) by nothing. False, and label unchanged, when it holds no "%".
bool ExpandArrayLabel(std::string& label, int32 index, const char* scratch);

// A "frame" value as views take it: a reversed side gets 10 pixels (less where the
// coordinate range ends).
XRect TemplateFrame(const XRect& frame);

// One name = value pair of a widget's property text.
struct XTemplateProperty {
    XString name;
    XToken value;
};
// The pairs of a property text, up to the end or the first pair without "=".
void ReadTemplateProperties(const char* text, std::vector<XTemplateProperty>& out);

class XTemplateParser {
public:
    XTemplateParser();
    virtual ~XTemplateParser();
    XTemplateParser(const XTemplateParser&) = delete;
    XTemplateParser& operator=(const XTemplateParser&) = delete;

    // Variable lines read before the template's own.
    void SetExtraDefinitions(const char* text) { extraDefinitions_ = text ? text : ""; }

    // Fetches the named template and builds it. False when nothing was built (empty or
    // missing text, a limit reached before the blocks, BeginBuild refusing).
    bool Build(const char* templateName);

    // ---- the stages, in the order Build runs them ----
    // Comments, includes and macros (recursively).
    void Preprocess(std::string& text);
    // Drops "menu:" and "menubar:" lines and every line after them up to an empty line.
    static void RemoveMenuBlocks(std::string& text);
    // Takes the "var:" lines out and rewrites lines whose value is a variable's name.
    void ResolveVariables(std::string& text);
    // Replaces "[name]" by the substitution map's value.
    void Substitute(std::string& text);
    // Splits into blocks and processes each.
    void BuildBlocks(const std::string& text);

    // Adds value to message under key by the typing rules, with the array index i.
    void AddValue(XMessage& message, const char* key, const char* value, int32 index);

    // ---- state ----
    const XString& TemplateName() const { return name_; }
    int32 ArraySize() const { return arraySize_; }
    int32 ArrayWidth() const { return arrayWidth_; }
    int32 ArrayHeight() const { return arrayHeight_; }
    int32 ArrayBaseIndex() const { return arrayBaseIndex_; }
    int32 ArrayIndex() const { return arrayIndex_; }
    const XString& ScratchText() const { return scratch_; }
    const XString& ParamScratchText() const { return paramScratch_; }
    const XMessage& Attributes() const { return attrs_; }
    const XStringMap& Variables() const { return variables_; }
    XStringMap& Substitutions() { return substitutions_; }
    // Whether a limit ended the last Build.
    bool LimitReached() const { return limitReached_; }

protected:
    // ---- what the subclass builds ----
    // Clears the subclass's state for a new application.
    virtual void ResetBuild() {}
    // out = the named template's text; false when there is none.
    virtual bool FetchTemplate(const char* name, XString& out) = 0;
    // A colour of the colour table.
    virtual bool LookupColor(const char* name, XColor& out);
    // Runs once the text is fetched; false stops the build.
    virtual bool BeginBuild() { return true; }
    // Builds the pending view: keyword, the attribute message (with "currentArrayIndex"
    // when the block is an array) and the array index. False ends the build.
    virtual bool BuildView(const char* keyword, const XMessage& attrs, int32 index);
    virtual bool PushParent() { return true; }
    virtual bool PopParent() { return true; }
    virtual bool CreateWidget(const char* className, const char* properties, int32 index);
    // Applies the named template to the view built last.
    virtual bool AddToView(const char* templateName);
    // Builds an XNumericParam from desc and registers it under path for good (deleted
    // again when the path is taken).
    virtual void DefineParam(const char* path, const XParamDesc& desc);

    // Logs a limit once per build.
    void ReportLimit(const char* what);
    // Counts bytes of text gone through against kXTemplateMaxTextWork; false, with the limit
    // reported, past it. Outside a build nothing is counted.
    bool SpendText(uint64 bytes);
    // What is left of the text budget: unbounded outside a build.
    uint64 TextLeft() const;
    // Whether a view (or widget) at depth may take children, which lie one level deeper;
    // false, with the limit reported, past kXTemplateMaxNesting.
    bool NestingAllowed(int32 depth);

private:
    void PreprocessLevel(std::string& text, uint32 depth);
    bool ParseMacro(const std::string& line, std::string& name);
    void ExtractVariableLines(std::string& text);
    bool ProcessBlock(const std::vector<std::string>& lines, int32 index);
    bool BuildPending(int32 index);
    void BuildParam(const std::vector<std::string>& lines, size_t createLine);
    void AddRect(XMessage& message, const char* key, int32 id, const char* value, int32 index);
    void Reset();

    XString name_;
    std::string extraDefinitions_;
    XMessage attrs_;
    XString pendingKeyword_;
    bool hasPending_ = false;
    XString scratch_;
    XString paramScratch_;
    int32 arraySize_ = 1;
    int32 arrayWidth_ = 100;
    int32 arrayHeight_ = 0;
    int32 arrayBaseIndex_ = 0;
    int32 arrayIndex_ = 0;
    XStringMap variables_;
    XStringMap substitutions_;
    std::vector<std::string> includeStack_;
    uint64 expandedBytes_ = 0;
    bool limitReached_ = false;
    bool stopped_ = false;
};
