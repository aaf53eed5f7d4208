// XTemplateReader: builds view trees from layout templates.
//
// The toolkit-free work (includes, macros, variables, blocks, typed attribute messages,
// parameter blocks) is XTemplateParser's; the reader builds what the blocks describe: the
// first block configures the view or host the template is applied to, each later block
// creates the view its "view" line names (CreateViewByKeyword), configures it with the
// block's attribute message and attaches it to the parent on top of the parent stack.
// "widget" blocks embed toolkit widgets by class name, "pushparent" and "popparent" move
// through the tree, window views are built and become the container of what follows, and
// "addtoview" applies a further template to the view just built. A view or widget whose
// children would lie more than kXTemplateMaxNesting deep takes none: the build stops there
// with a log line.
//
// GUI thread only.
#pragma once

#include <vector>

#include "core/XPoint.h"
#include "models/XTemplateParser.h"

class IViewContainer;
class QWidget;
class XQView;
class XView;

class XTemplateReader : public XTemplateParser {
public:
    explicit XTemplateReader(const char* templateName);
    ~XTemplateReader() override;

    // Builds the template into view, whose parent must be in a window: the first block
    // configures view, later blocks become its children. A view without a parent is first
    // added to parent. Nothing for null arguments or a parent outside a window.
    void ApplyTemplate(XView* view, XView* parent);
    // Builds the template into a host: the first block configures the host, later blocks
    // become views in it.
    void ApplyTemplateToHost(XQView* host);

    // The view built last (null before the first).
    XView* LastView() const { return lastView_; }

protected:
    void ResetBuild() override;
    bool FetchTemplate(const char* name, XString& out) override;
    bool BeginBuild() override;
    bool BuildView(const char* keyword, const XMessage& attrs, int32 index) override;
    bool PushParent() override;
    bool PopParent() override;
    bool CreateWidget(const char* className, const char* properties, int32 index) override;
    bool AddToView(const char* templateName) override;

private:
    // A parent of the stack; what is built into it lies at depth + 1 (a host's root views
    // and the widgets of the host widget at 0).
    struct ParentEntry {
        bool hostContainer;
        QWidget* widget;
        XView* view;
        int32 depth;
    };
    void PushEntry(const ParentEntry& entry);
    // Builds a window view's toolkit window; its container becomes the current one.
    void BuildWindow(XView* window);
    QWidget* HostWidget() const;

    XString templateName_;
    XView* requestedView_ = nullptr;
    XView* requestedParent_ = nullptr;
    XQView* requestedHost_ = nullptr;

    XView* presetView_ = nullptr;
    XQView* host_ = nullptr;
    // The host whose tree the template is applied in: it keeps the windows the template makes.
    XQView* keeper_ = nullptr;
    bool hostConfigured_ = false;
    IViewContainer* container_ = nullptr;
    XView* lastView_ = nullptr;
    int32 lastDepth_ = 0;
    QWidget* pendingContainer_ = nullptr;
    int32 pendingDepth_ = 0;
    XPoint origin_;
    std::vector<ParentEntry> parents_;
};
