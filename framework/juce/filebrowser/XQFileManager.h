// XQFileManager on JUCE: the two-pane file manager of the layout keyword "filemanager". Two
// file browser panes, "SourceBrowser" on the left and "DestBrowser" on the right, with a
// centre column of "Copy:" >> <<, "Move:" >> << and "Delete". The >> buttons take the left
// pane's selection into the right pane's folder, the << buttons the other way; copies and
// moves run on a copy thread under a progress dialog. The buttons follow the panes'
// selections: the selection belongs to one pane at a time, and a pane that shows the same
// folder as the other is listed again with it, attached or not (XFileManagerPanes).
//
// GUI thread only.
#pragma once

#include <vector>

#include "core/XTypes.h"
#include "models/XFileManagerModel.h"
#include "models/XFileManagerPanes.h"
#include "juce/views/XView.h"

class XListRow;

inline namespace juce_edition {

class XButton;
class XQFileBrowser;
class XTextView;

class XQFileManager : public XView, public XFileManagerPanes<XQFileBrowser, XButton> {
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
    XResult TransferSelection(bool toDest, bool isMove) override;

    // ---- receiver operations (the others: XFileManagerPanes) ----
    void Delete();

private:
    XQFileBrowser* MakePane(const char* name, const char* path, bool filters, bool nameField);
    XTextView* MakeLabel(const char* text);
    XButton* MakeButton(const char* label, void (XQFileManager::*receiver)());
    void Place(XView* part, const XRect& frame);

    XTextView* copyLabel_ = nullptr;
    XTextView* moveLabel_ = nullptr;
    // Every part the manager made, to delete those still there when it goes.
    std::vector<juce::Component::SafePointer<XView>> parts_;
};

}  // namespace juce_edition
