// XTemplateReader on JUCE: builds view trees from layout templates.
//
// The toolkit-free work (includes, macros, variables, blocks, typed attribute messages,
// parameter blocks, the limits) is XTemplateParser's; this reader builds the views. The
// first block configures the view the template is applied to, which then becomes the
// first parent; each later block creates its view with XView::CreateView (keyword of its
// "view" line), configures it and adds it to the parent on top of the parent stack.
// "pushparent" makes the last view the parent, "popparent" returns to the previous one,
// and "addtoview" applies a further template to the view built last. A view whose
// children would lie more than kXTemplateMaxNesting deep in its tree takes none: the build
// stops there with a log line.
//
// The template text comes from a text source: the resource manager's templates by
// default, any other source (a table in tests) when one is set.
//
// GUI thread only.
#pragma once

#include <vector>

#include "models/XTemplateParser.h"

inline namespace juce_edition {

class XView;

class XTemplateReader : public XTemplateParser {
public:
    // out = the named template's text; false when there is none.
    using TextSource = bool (*)(const char* name, XString& out);

    explicit XTemplateReader(const char* templateName);
    ~XTemplateReader() override;

    // Applies the template to view (null does nothing); nothing when the template is
    // missing or empty.
    void ApplyTo(XView* view);

    // The view built last (null before the first).
    XView* LastView() const { return lastView_; }

    // Where templates come from (null: the resource manager's).
    static void SetTextSource(TextSource source);

protected:
    void ResetBuild() override;
    bool FetchTemplate(const char* name, XString& out) override;
    bool BeginBuild() override;
    bool BuildView(const char* keyword, const XMessage& attrs, int32 index) override;
    bool PushParent() override;
    bool PopParent() override;
    bool AddToView(const char* templateName) override;

private:
    // A view of the parent stack and its depth in its tree (0: a root view).
    struct Parent {
        XView* view;
        int32 depth;
    };

    XString templateName_;
    XView* requested_ = nullptr;
    XView* preset_ = nullptr;
    XView* lastView_ = nullptr;
    int32 lastDepth_ = 0;
    std::vector<Parent> parents_;
};

}  // namespace juce_edition
