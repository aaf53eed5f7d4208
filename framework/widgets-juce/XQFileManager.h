// XQFileManager on JUCE: the two-pane file manager of the layout keyword "filemanager". Two
// file browser panes, "SourceBrowser" on the left and "DestBrowser" on the right, with a
// centre column of "Copy:" >> <<, "Move:" >> << and "Delete". The >> buttons take the left
// pane's selection into the right pane's folder, the << buttons the other way; copies and
// moves run on a copy thread under a progress dialog. The buttons follow the panes'
// selections: the selection belongs to one pane at a time, and a pane that shows the same
// folder as the other is listed again with it.
//
// GUI thread only.
#pragma once

#include <vector>

#include "core/XFileManagerModel.h"
#include "core/XTypes.h"
#include "juce/XView.h"

class XListRow;

inline namespace juce_edition {

class XButton;
class XQFileBrowser;
class XTextView;

class XQFileManager : public XView {
public:
    // The initial path of both panes ("" or null: "Root"), and the show filters and show
    // name field options of the source and the destination pane.
    explicit XQFileManager(const char* initialPath = nullptr, bool sourceFilters = false, bool destFilters = false,
                           bool sourceNameField = false, bool destNameField = false);
    ~XQFileManager() override;

    // Enters the layout keyword "filemanager": a manager at "Root" with the four options off.
    static void Register();

    // The view attributes, then "buttonHeight" and "buttonWidth".
    void Configure(const XMessage& attrs) override;
    // Every attachment: lays out the buttons and panes, the five buttons disabled.
    void Attached() override;

    // Lays out the panes and the centre column in bounds (l, t, r, b).
    virtual void BuildButtons(const XRect& bounds);
    // Takes the giving pane's selection into the receiving pane; a failure shows an error.
    // A transfer stopped by closing its dialog lists both panes again.
    XResult TransferSelection(bool toDest, bool isMove);
    // The other pane reads and lists its folder again (without notifying) when it shows
    // the same path as this one.
    void RefreshOtherPane(XQFileBrowser* pane);

    XQFileBrowser* SourcePane() const { return source_; }
    XQFileBrowser* DestPane() const { return dest_; }
    XButton* CopyToDestButton() const { return copyToDest_; }
    XButton* CopyToSourceButton() const { return copyToSource_; }
    XButton* MoveToDestButton() const { return moveToDest_; }
    XButton* MoveToSourceButton() const { return moveToSource_; }
    XButton* DeleteButton() const { return delete_; }
    int32 ButtonWidth() const { return buttonWidth_; }
    int32 ButtonHeight() const { return buttonHeight_; }

    // ---- receiver operations ----
    void SourceBrowserRefreshed();
    void DestBrowserRefreshed();
    void SourceBrowserActivated(bool active);
    void DestBrowserActivated(bool active);
    void SourceBrowserRowSelected(XListRow* row, bool selected);
    void DestBrowserRowSelected(XListRow* row, bool selected);
    void CopyToDest();
    void CopyToSource();
    void MoveToDest();
    void MoveToSource();
    void Delete();

private:
    XQFileBrowser* MakePane(const char* name, const char* path, bool filters, bool nameField);
    XTextView* MakeLabel(const char* text);
    XButton* MakeButton(const char* label, void (XQFileManager::*receiver)());
    void Place(XView* part, const XRect& frame);
    XQFileBrowser* Pane(XFileManagerModel::Side side) const;
    XButton* ButtonAt(XFileManagerModel::Button button) const;
    // Switches the transfer buttons of a pane's direction and the Delete button.
    void EnableButtons(XFileManagerModel::Side side, bool on);
    // A pane's list activated: the other pane's selection is cleared.
    void PaneActivated(XFileManagerModel::Side side, bool active);

    // Which pane receives and gives, whose selection goes, which buttons switch and when
    // the other pane is listed again (attached or not).
    XFileManagerModel model_;
    XQFileBrowser* source_ = nullptr;
    XQFileBrowser* dest_ = nullptr;
    XTextView* copyLabel_ = nullptr;
    XTextView* moveLabel_ = nullptr;
    XButton* copyToDest_ = nullptr;
    XButton* copyToSource_ = nullptr;
    XButton* moveToDest_ = nullptr;
    XButton* moveToSource_ = nullptr;
    XButton* delete_ = nullptr;
    int32 buttonWidth_ = 100;
    int32 buttonHeight_ = 28;
    // Every part the manager made, to delete those still there when it goes.
    std::vector<juce::Component::SafePointer<XView>> parts_;
};

}  // namespace juce_edition
