// XFileManagerView ("file manager"): a titled window frame holding two file browsers side by
// side, "SourceBrowser" on the left and "DestBrowser" on the right, with copy and move
// buttons between them. It routes the panes' list messages, re-lists both panes after an
// operation in either, and can widen one pane over the other.
//
// GUI thread only.
#pragma once

#include "core/XLinkedList.h"
#include "core/XMessageCodes.h"
#include "core/XTypes.h"
#include "qt/views/XView.h"

class XFileBrowser;
class XWindowFrame;

// How far an expanded pane grows over the other.
constexpr int32 kXPaneExpansion = 532;

class XFileManagerView : public XView {
public:
    // The defaults are those of the layout keyword "file manager".
    explicit XFileManagerView(const char* path = nullptr, bool sourceFilters = false, bool destFilters = false,
                              bool sourceNameField = false, bool destNameField = false);
    ~XFileManagerView() override;

    // Enters the layout keyword "file manager".
    static void Register();

    // The view attributes, then the filter and show keys of the panes.
    void Configure(const XMessage& attrs) override;
    // Colours, the window on the first attachment, and the panes' lists aimed at the view.
    void Attached() override;
    void MessageReceived(XMessage* message) override;

    // Builds the frame, the close box, the panes and the centre controls for the bounds.
    void BuildWindow(const XRect& bounds);
    // Re-lists the expanded pane alone, or both panes.
    void RefreshPanes();
    XResult ExpandPane(bool source);
    XResult RestorePanes();

    XFileBrowser* SourcePane() const { return source_; }
    XFileBrowser* DestPane() const { return dest_; }
    XWindowFrame* WindowFrame() const { return frame_; }
    // The "Copy:" and "Move:" labels and the four transfer buttons, in the order made.
    const XLinkedList& CentreControls() const { return centre_; }
    bool IsExpanded() const { return expanded_; }
    XFileBrowser* ExpandedPane() const { return expandedPane_; }

private:
    XFileBrowser* PaneNamed(const char* name) const;
    void AddTransferButton(int x, int top, const char* name, bool towardsDest, bool isMove);
    void AddCentreLabel(int x, int top, const char* text);

    XFileBrowser* source_ = nullptr;
    XFileBrowser* dest_ = nullptr;
    XWindowFrame* frame_ = nullptr;
    XLinkedList centre_;
    bool built_ = false;
    bool expanded_ = false;
    XFileBrowser* expandedPane_ = nullptr;
};
