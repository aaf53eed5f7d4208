// XQFileManager: the two-pane file manager of the layout keyword "filemanager". Two file
// browser panes (XQFileBrowser) side by side, "SourceBrowser" on the left and "DestBrowser"
// on the right, with a centre column of "Copy:" >> <<, "Move:" >> << and "Delete". The >>
// buttons take the left pane's selection into the right pane's folder, the << buttons the
// other way. The buttons follow the panes' selections: the selection belongs to one pane
// at a time, and a pane that shows the same folder as the other is listed again with it
// once attached (XFileManagerPanes).
//
// GUI thread only.
#pragma once

#include "core/XTypes.h"
#include "models/XFileManagerModel.h"
#include "models/XFileManagerPanes.h"
#include "qt/views/XView.h"

class XImageButton;
class XListRow;
class XQFileBrowser;
class XTextView;

class XQFileManager : public XView, public XFileManagerPanes<XQFileBrowser, XImageButton> {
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
    XResult TransferSelection(bool toDest, bool isMove) override;

public slots:
    // XFileManagerPanes' operations, as slots.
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

    bool built_ = false;
};
