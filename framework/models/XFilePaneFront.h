// XFilePaneFront: what both editions' file manager panes offer over their pane model.
#pragma once

#include <functional>

#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "models/XFilePaneModel.h"

class XHandler;
class XParam;

// What both editions' panes (XQFileBrowser) offer over their pane model: the show options,
// the path and its display texts, the parameters and filters, the parts, the folder reading,
// the list's target, the parameter changes followed, and the plans of a delete and of a
// transfer. The parameters name the edition's parts: the pane's list view, its button, the
// path text, the popup and the name field's editor. The edition builds and lays out the parts,
// lists the rows, and shows its questions and errors in its own dialogs.
template <class PaneList, class PaneButton, class PaneText, class PanePopup, class PaneEdit>
class XFilePaneFront {
public:
    virtual ~XFilePaneFront() = default;
    XFilePaneFront(const XFilePaneFront&) = delete;
    XFilePaneFront& operator=(const XFilePaneFront&) = delete;

    // Sets the current path ("/" read as "\", one trailing backslash, "" is "Root").
    virtual void SetPath(const char* path, bool list) = 0;
    // "Root", a folder path ending with a backslash, or "" before the first SetPath.
    virtual XString CurrentPath() const { return pane_.Path(); }
    // Reads the folder listing again and lists it, notifying.
    virtual void Refresh() = 0;

    // ---- show options ----
    virtual void SetShowPath(bool on) { pane_.showPath = on; }
    virtual bool ShowPath() const { return pane_.showPath; }
    virtual void SetShowFilters(bool on) { pane_.showFilters = on; }
    virtual bool ShowFilters() const { return pane_.showFilters; }
    virtual void SetShowNameField(bool on) { pane_.showNameField = on; }
    virtual bool ShowNameField() const { return pane_.showNameField; }
    virtual void SetShowDelete(bool on) { pane_.showDelete = on; }
    virtual bool ShowDelete() const { return pane_.showDelete; }
    virtual void SetShowNewFolder(bool on) { pane_.showNewFolder = on; }
    virtual bool ShowNewFolder() const { return pane_.showNewFolder; }

    // ---- listing ----
    // Reads the folder listing again (the rows stay until the next listing).
    void ReadFolder() { pane_.ReadFolder(); }
    // The list's messages go to handler.
    void SetListTarget(XHandler* handler) {
        if (list_ && list_->SetTarget(handler, nullptr) != kXOk)
            LogPrintf("XQFileBrowser: the list could not be aimed");
    }

    // ---- parts ----
    PaneList* List() const { return list_; }
    PaneButton* UpButton() const { return upButton_; }
    PaneButton* DeleteButton() const { return deleteButton_; }
    PaneButton* NewFolderButton() const { return newFolderButton_; }
    PaneText* PathText() const { return pathText_; }
    PanePopup* FolderPopup() const { return folderPopup_; }
    PanePopup* FilterPopup() const { return filterPopup_; }
    PaneEdit* NameField() const { return nameField_; }
    XStringParam* PathParam() const { return pane_.PathParam(); }
    XNumericParam* FolderParam() const { return pane_.FolderParam(); }
    XNumericParam* FiltersParam() const { return pane_.FiltersParam(); }
    const XString& CurrentFilter() const { return pane_.CurrentFilter(); }
    const XStringList& Filters() const { return pane_.Filters(); }
    // The components of the current path: "Root" and its backslash-separated parts.
    void PathComponents(XStringList& out) const { pane_.PathComponents(out); }

    // Display texts of the parameters (also their text callbacks).
    const char* PathDisplayText() { return pane_.PathDisplayText(); }
    const char* FolderDisplayText(double value) { return pane_.FolderDisplayText(value); }
    const char* FilterDisplayText(double value) { return pane_.FilterDisplayText(value); }

protected:
    explicit XFilePaneFront(const XFilePaneEdition& edition) : pane_(edition) {}

    // Follows a change of the folder or filters parameter (a pane with its list only): true
    // when it was one.
    bool FollowParamChange(int32 code, const XParam* source) {
        switch (list_ ? pane_.ParamChanged(code, source) : XFilePaneModel::kNoChange) {
            case XFilePaneModel::kFilterChosen: Refresh(); return true;
            case XFilePaneModel::kFolderChosen: SetPath(pane_.FolderChoicePath().CStr(), true); return true;
            case XFilePaneModel::kNoChange: break;
        }
        return false;
    }
    // Makes the parts: the list named `name`, the three buttons, the path text over the path
    // parameter, the folder and filter popups over theirs, and the name field. The parameters
    // are made first (MakeParams).
    void MakeParts(const char* name) {
        list_ = new PaneList();
        list_->SetName(name);
        upButton_ = new PaneButton();
        deleteButton_ = new PaneButton();
        newFolderButton_ = new PaneButton();
        pathText_ = new PaneText();
        pathText_->SetParam(pane_.PathParam());
        folderPopup_ = MakePopup(pane_.FolderParam());
        filterPopup_ = MakePopup(pane_.FiltersParam());
        nameField_ = new PaneEdit();
    }
    // Goes to the parent of the current path.
    void GoUp() { SetPath(pane_.ParentPath().CStr(), true); }
    // Deletes the selected rows after the question `confirm` asks (true for OK), then lists
    // the folder again: 0, or a failure code.
    XResult DeleteSelected(const std::function<bool(const char*)>& confirm) {
        XObjectList rows;
        const bool read = list_ && list_->GetSelectedRows(&rows) == kXOk;
        return pane_.DeleteSelection(list_ != nullptr, read ? &rows : nullptr, confirm, [this] { Refresh(); });
    }
    // The rows a transfer from the source pane into this one takes: true with `rows` to
    // transfer; else false with the answer (kXErrMissing without a source or its list, 0 when
    // either pane shows "Root" or nothing is selected, kXErrFailed when the selection could
    // not be read).
    bool RowsToTake(const XFilePaneFront* source, XObjectList& rows, XResult& answer) const {
        answer = kXOk;
        if (!source || !source->list_) {
            answer = kXErrMissing;
            return false;
        }
        if (!pane_.TakesFrom(source->pane_)) return false;
        if (source->list_->GetSelectedRows(&rows) != kXOk) {
            answer = kXErrFailed;
            return false;
        }
        return rows.CountItems() > 0;
    }

    // The path, listing, parameters, options and decisions.
    XFilePaneModel pane_;
    PaneList* list_ = nullptr;
    PaneButton* upButton_ = nullptr;
    PaneButton* deleteButton_ = nullptr;
    PaneButton* newFolderButton_ = nullptr;
    PaneText* pathText_ = nullptr;
    PanePopup* folderPopup_ = nullptr;
    PanePopup* filterPopup_ = nullptr;
    PaneEdit* nameField_ = nullptr;

private:
    static PanePopup* MakePopup(XParam* param) {
        auto* popup = new PanePopup();
        XMessage attrs(0);
        XFilePaneModel::AddPopupAttributes(attrs, param);
        popup->Configure(attrs);
        return popup;
    }
};
