// XQFileManager: the two-pane file manager of the layout keyword "filemanager". Two file
// browser panes (XQFileBrowser) side by side, "SourceBrowser" on the left and "DestBrowser"
// on the right, with a centre column of "Copy:" >> <<, "Move:" >> << and "Delete". The >>
// buttons take the left pane's selection into the right pane's folder, the << buttons the
// other way. The buttons follow the panes' selections: the selection belongs to one pane
// at a time, and a pane that shows the same folder as the other is listed again with it.
//
// GUI thread only.
#pragma once

#include "core/XFileManagerModel.h"
#include "core/XTypes.h"
#include "qt/XView.h"

class XImageButton;
class XListRow;
class XQFileBrowser;
class XTextView;

class XQFileManager : public XView {
    Q_OBJECT

public:
    // The initial path of both panes ("" or null: "Root"), and the show filters and show
    // name field options of the source and the destination pane.
    explicit XQFileManager(const char* initialPath = nullptr, bool sourceFilters = false, bool destFilters = false,
                           bool sourceNameField = false, bool destNameField = false);
    ~XQFileManager() override;

    // Registers the layout keyword "filemanager".
    static void Register();

    // The view attributes, then "buttonHeight" and "buttonWidth".
    void Configure(const XMessage& attrs) override;
    // First attachment: lays out the buttons and panes, all buttons disabled.
    void Attached() override;

    // Lays out the panes and the centre column in bounds (l, t, r, b).
    virtual void BuildButtons(const XRect& bounds);
    // Takes the giving pane's selection into the receiving pane; a failure shows an error.
    XResult TransferSelection(bool toDest, bool isMove);
    // Lists the other pane again (without its signal) when it shows the same folder.
    void RefreshOtherPane(XQFileBrowser* pane);

    XQFileBrowser* SourcePane() const { return source_; }
    XQFileBrowser* DestPane() const { return dest_; }
    XImageButton* CopyToDestButton() const { return copyToDest_; }
    XImageButton* CopyToSourceButton() const { return copyToSource_; }
    XImageButton* MoveToDestButton() const { return moveToDest_; }
    XImageButton* MoveToSourceButton() const { return moveToSource_; }
    XImageButton* DeleteButton() const { return delete_; }
    int32 ButtonWidth() const { return buttonWidth_; }
    int32 ButtonHeight() const { return buttonHeight_; }

public slots:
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
    XTextView* MakeLabel(const char* text, const XRect& frame);
    XImageButton* MakeButton(const char* label, const XRect& frame);
    XQFileBrowser* Pane(XFileManagerModel::Side side) const;
    XImageButton* ButtonAt(XFileManagerModel::Button button) const;
    // Switches the transfer buttons of a pane's direction and the Delete button.
    void EnableButtons(XFileManagerModel::Side side, bool on);
    // A pane's list activated: the other pane's selection is cleared.
    void PaneActivated(XFileManagerModel::Side side, bool active);

    // Which pane receives and gives, whose selection goes, which buttons switch and when
    // the other pane is listed again (once attached).
    XFileManagerModel model_;
    XQFileBrowser* source_ = nullptr;
    XQFileBrowser* dest_ = nullptr;
    XImageButton* copyToDest_ = nullptr;
    XImageButton* copyToSource_ = nullptr;
    XImageButton* moveToDest_ = nullptr;
    XImageButton* moveToSource_ = nullptr;
    XImageButton* delete_ = nullptr;
    int32 buttonWidth_ = 100;
    int32 buttonHeight_ = 28;
    bool built_ = false;
};
