// The two-pane file manager view.
#include "qt/filebrowser/XFileManagerView.h"

#include <QCoreApplication>

#include <cstring>

#include "core/XLog.h"
#include "core/XMessage.h"
#include "qt/filebrowser/XFileBrowser.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XWindowFrame.h"

namespace {

// These names also route messages: PaneNamed compares them with the "name" string of a list
// message, so a new name has to be used by the sender of those messages too.
constexpr const char* kSourceName = "SourceBrowser";
constexpr const char* kDestName = "DestBrowser";

QString Tr(const char* text) {
    return QCoreApplication::translate("FileDialogs", text);
}

// A missing key and a key set to false give the same answer; the shared keys in Configure need the
// difference and so call FindBool themselves.
bool BoolKey(const XMessage& attrs, const char* key) {
    bool flag = false;
    return attrs.FindBool(key, &flag) == kXOk && flag;
}

// Widens (by > 0) or narrows a pane and its list by the amount: the left pane grows to the
// right, the right pane to the left, the list always at its right edge. The list's frame is
// read before the pane moves.
void ResizePane(XFileBrowser* pane, bool growsRight, int32 by) {
    XFileListView* list = pane->List();
    const XRect listFrame = list ? list->Frame() : XRect();
    XRect f = pane->Frame();
    if (growsRight)
        f.right += by;
    else
        f.left -= by;
    pane->SetFrame(f);
    if (list) list->SetFrame(XRect(listFrame.left, listFrame.top, listFrame.right + by, listFrame.bottom));
}

}  // namespace

XFileManagerView::XFileManagerView(const char* path, bool sourceFilters, bool destFilters, bool sourceNameField,
                                   bool destNameField) {
    // Both panes start at the same path. They are made here and not in BuildWindow because
    // Configure needs them whether or not a window exists, and they have no parent until
    // BuildWindow adds them.
    source_ = new XFileBrowser(kSourceName, true, sourceFilters, sourceNameField, true, path, true);
    dest_ = new XFileBrowser(kDestName, true, destFilters, destNameField, true, path, true);
    source_->SetManager(this);
    dest_->SetManager(this);
}

XFileManagerView::~XFileManagerView() {
    // Panes that never joined the view tree are still the view's own; the others go with
    // the frame and must not call back into this view.
    for (XFileBrowser* pane : {source_, dest_}) {
        if (!pane) continue;
        pane->SetManager(nullptr);
        if (!pane->Parent()) delete pane;
    }
}

void XFileManagerView::Register() {
    XControlRegistry::Register("file manager", &XMakeView<XFileManagerView>);
}

void XFileManagerView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    source_->AddFilters(attrs, "addfilter");
    dest_->AddFilters(attrs, "addfilter");
    source_->AddFilters(attrs, "addsourcefilter");
    dest_->AddFilters(attrs, "adddestfilter");
    // A missing pane key counts as false here, so Configure overrides the show flags given to the
    // constructor. The right pane's show keys are spelled with "desc", its filter key with "dest".
    source_->SetShowNameField(BoolKey(attrs, "setshowsourcetextbox"));
    source_->SetShowFilters(BoolKey(attrs, "setshowsourcefilters"));
    dest_->SetShowNameField(BoolKey(attrs, "setshowdesctextbox"));
    dest_->SetShowFilters(BoolKey(attrs, "setshowdescfilters"));
    bool flag = false;
    // The shared keys come last and count only when present, so they win over the pane keys: with
    // setshowsourcefilters true and setshowfilters false, neither pane shows filters.
    if (attrs.FindBool("setshowtextbox", &flag) == kXOk) {
        source_->SetShowNameField(flag);
        dest_->SetShowNameField(flag);
    }
    if (attrs.FindBool("setshowfilters", &flag) == kXOk) {
        source_->SetShowFilters(flag);
        dest_->SetShowFilters(flag);
    }
}

void XFileManagerView::Attached() {
    SetBackColor(XColor(80, 80, 120, 255));
    SetAlphaBlend(IsAlphaBlended(), 220);
    XView::Attached();
    // The window is built after XView::Attached because the transfer buttons need a looper for
    // their targets. The flag keeps a later attachment from adding a second frame and more
    // controls.
    if (!built_) {
        built_ = true;
        BuildWindow(Bounds(false));
    }
    // The lists report selections and double clicks to this view, and MessageReceived hands them
    // to the pane they name. The aiming is repeated on every attachment.
    const XResult sourceAimed = source_->SetListTarget(this);
    const XResult destAimed = dest_->SetListTarget(this);
    if (sourceAimed != kXOk || destAimed != kXOk)
        LogPrintf("XFileManagerView: the panes' lists could not be aimed at the manager");
}

// Needs frame_ to exist. The label spans x - 32 to x + 30, so x = 640 gives 608 to 670, and it
// joins centre_ so that ExpandPane can hide it.
void XFileManagerView::AddCentreLabel(int x, int top, const char* text) {
    auto* label = new XTextView();
    XMessage m(0);
    m.AddRect("frame", XRect(x - 32, top, x + 30, top + 20));
    m.AddString("font", "arial,14,1");
    m.AddColor("forecolor", XColor(185, 185, 185, 255));
    label->Configure(m);
    label->SetLabel(Tr(text));
    frame_->AddChild(label);
    (void)centre_.AddItem(label);  // a pointer list refuses only past its 2 GB limit
}

void XFileManagerView::AddTransferButton(int x, int top, const char* name, bool towardsDest, bool isMove) {
    auto* button = new XImageButton();
    XMessage m(0);
    m.AddRect("frame", XRect(x - 32, top, x + 30, top + 30));
    m.AddString("name", name);
    m.AddString("imagename", towardsDest ? "eq\\nextDim.png" : "eq\\previousDim.png");
    m.AddString("imagename", towardsDest ? "eq\\nextLit.png" : "eq\\previousLit.png");
    m.AddString("style", "transparent");
    button->Configure(m);
    frame_->AddChild(button);
    // The receiving pane gets the message, and the giving pane travels in it as a pointer:
    // "CopyToDestButton" targets dest_ and carries source_.
    XFileBrowser* to = towardsDest ? dest_ : source_;
    XFileBrowser* from = towardsDest ? source_ : dest_;
    auto* message = new XMessage(kXMsgBrowserCopyIn);
    message->AddPointer("sourceBrowser", from);
    message->AddBool("isMove", isMove);
    (void)button->SetMessage(message);     // taking a message cannot fail
    (void)button->SetTarget(to, nullptr);  // built attached: the looper is there
    (void)centre_.AddItem(button);         // a pointer list refuses only past its 2 GB limit
}

void XFileManagerView::BuildWindow(const XRect& bounds) {
    // Empty bounds build nothing: frame_ stays null and the panes keep no parent, so the
    // destructor deletes them.
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;
    const int l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    // For bounds from 0 to 1280, h is 640: the left pane runs from 0 to 620 and the right one from
    // 660 to 1280, leaving 40 between them.
    const int h = (r - l) / 2;
    const int x = h;

    frame_ = new XWindowFrame();
    {
        XMessage m(0);
        m.AddRect("frame", bounds);
        m.AddColor("backcolor", XColor(56, 61, 62, 255));
        m.AddColor("forecolor", XColor(175, 177, 171, 255));
        m.AddString("textjustify", "center");
        m.AddString("font", "arial,36,1");
        frame_->Configure(m);
        frame_->SetLabel(Tr("File Manager"));
    }
    AddChild(frame_);

    if (XView* close = CreateViewByKeyword("closebox")) {
        XMessage m(0);
        m.AddRect("frame", XRect(r - 50, t + 7, r, t + 37));
        m.AddString("imagename", "eq\\closeDim.png");
        m.AddString("imagename", "eq\\closeLit.png");
        close->Configure(m);
        frame_->AddChild(close);
    }

    const XRect sourceFrame(l, t + 50, r - h - 20, b);
    const XRect destFrame(l + h + 20, t + 50, r, b);
    // A window lower than 125 or no wider than 40 keeps just its frame and close box. The panes
    // then stay outside the view tree, so ExpandPane answers kXErrMissing and the destructor
    // deletes them.
    if (b - t < 125 || sourceFrame.right <= sourceFrame.left || destFrame.left >= destFrame.right) return;
    source_->SetFrame(sourceFrame);
    frame_->AddChild(source_);
    dest_->SetFrame(destFrame);
    frame_->AddChild(dest_);

    // The tops are fixed numbers, not derived from the bounds: the button at 238 is 30 high and
    // ends at 268, 10 above the next one at 278.
    AddCentreLabel(x, 218, "Copy:");
    AddTransferButton(x, 238, "CopyToDestButton", true, false);
    AddTransferButton(x, 278, "CopyToSourceButton", false, false);
    AddCentreLabel(x, 346, "Move:");
    AddTransferButton(x, 366, "MoveToDestButton", true, true);
    AddTransferButton(x, 406, "MoveToSourceButton", false, true);
}

void XFileManagerView::RefreshPanes() {
    if (expanded_ && expandedPane_) {
        expandedPane_->Relist();
        return;
    }
    source_->Relist();
    dest_->Relist();
}

XResult XFileManagerView::ExpandPane(bool source) {
    // An expanded view answers kXOk even when the other pane is asked for; RestorePanes has to run
    // first to switch sides.
    if (expanded_) return kXOk;
    XFileBrowser* pane = source ? source_ : dest_;
    XFileBrowser* other = source ? dest_ : source_;
    if (!pane || !pane->Parent()) return kXErrMissing;
    for (int32 i = 0; i < centre_.CountItems(); ++i) static_cast<XView*>(centre_.ItemAt(i))->SetVisible(false);
    other->SetVisible(false);
    // In a window 1280 wide the left pane's right edge moves from 620 to 1152, or the right pane's
    // left edge from 660 to 128.
    ResizePane(pane, source, kXPaneExpansion);
    expanded_ = true;
    expandedPane_ = pane;
    Invalidate();
    return kXOk;
}

XResult XFileManagerView::RestorePanes() {
    if (!expanded_) return kXOk;
    if (!source_ || !dest_) return kXErrMissing;
    XFileBrowser* pane = expandedPane_;
    if (pane != source_ && pane != dest_) return kXErrFailed;
    XFileBrowser* other = pane == source_ ? dest_ : source_;
    // The pane that was expanded decides which edge moves back, so expandedPane_ stays set until
    // the resize is done and is cleared at the end.
    ResizePane(pane, pane == source_, -kXPaneExpansion);
    for (int32 i = 0; i < centre_.CountItems(); ++i) static_cast<XView*>(centre_.ItemAt(i))->SetVisible(true);
    other->SetVisible(true);
    Invalidate();
    expanded_ = false;
    expandedPane_ = nullptr;
    return kXOk;
}

XFileBrowser* XFileManagerView::PaneNamed(const char* name) const {
    // A null or unknown name gives null, and MessageReceived then drops the message without
    // passing it to XView.
    if (!name) return nullptr;
    if (std::strcmp(name, kSourceName) == 0) return source_;
    if (std::strcmp(name, kDestName) == 0) return dest_;
    return nullptr;
}

void XFileManagerView::MessageReceived(XMessage* message) {
    if (!message) return;
    switch (message->what) {
        // Refused only without both panes: there is nothing to show.
        case kXMsgExpandSourcePane: (void)ExpandPane(true); return;
        case kXMsgExpandDestPane: (void)ExpandPane(false); return;
        case kXMsgRestorePanes: (void)RestorePanes(); return;
        case kXMsgListSelection:
            if (XFileBrowser* pane = PaneNamed(message->GetString("name"))) pane->RowSelected(*message);
            return;
        case kXMsgListDoubleClick:
            if (XFileBrowser* pane = PaneNamed(message->GetString("name")))
                (void)pane->OpenRow(*message, true);  // a row that has gone opens nothing
            return;
        default: XView::MessageReceived(message);
    }
}
