// XView: construction, template attributes, the child list, attachment, frames, resize
// masks, coordinate conversions and the show rule. Drawing and invalidation are in
// XViewDraw.cpp, the drawing helpers in XDrawSupport.cpp.
#include "qt/views/XView.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"
#include "core/XPerfMonitor.h"
#include "models/XShowRule.h"
#include "core/XString.h"
#include "models/XTemplateDefaults.h"
#include "models/XTemplateParser.h"
#include "core/XThreads.h"
#include "models/XFontTable.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XRegion.h"

namespace {

int32 gLiveViews = 0;
// Qt's justification codes: 0 left, 1 centred, 2 right.
using Defaults = XTemplateDefaults<XFont, 0, 1, 2>;
// Callbacks through which views reach their scroll bars. Each one is tested before it is called,
// so they may stay unset.
XView::ScrollBarLinks gScrollBarLinks;

XFont* GenevaFont() {
    return XFontRegistry::GetFont("geneva", 10, false, false, false);
}

// Splits text at commas.
template <class F>
void ForEachWord(const char* text, F&& f) {
    if (!text) return;
    XString all(text);
    uint32 cursor = 0;
    // Tokenize moves the cursor past the word it returns, and that is what ends the loop.
    while (cursor < all.Length()) {
        XString word = all.Tokenize(cursor, ',');
        f(word);
    }
}

// The word without surrounding blanks.
XString Trimmed(const XString& word) {
    const char* s = word.CStr();
    size_t n = std::strlen(s);
    size_t b = 0;
    while (b < n && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (n > b && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
    // For " left " followed by CR LF, b is 1 and n has shrunk from 8 to 5, so four characters are
    // copied. A word of blanks leaves b equal to n and gives an empty string.
    XString out;
    word.Mid(static_cast<uint32>(b), static_cast<uint32>(n - b), out);
    return out;
}

// Case does not matter, so "TABFOCUS" in a template matches "tabFocus".
bool SameWord(const XString& word, const char* text) {
    return strcasecmp(Trimmed(word).CStr(), text) == 0;
}

}  // namespace

// ---- process-wide ---------------------------------------------------------------------------

bool IsGuiThread() {
    XApplication* app = GetApplication();
    // Before the application exists, any thread counts as the GUI thread.
    return !app || IsCurrentThread(app->ThreadId());
}

// An index out of range lands on the nearest monitor: -1 gives the first, 7 the last.
XPerfMonitor& ViewMonitor(int index) {
    static XPerfMonitor monitors[3];
    return monitors[std::clamp(index, 0, 2)];
}

// The indexes used here fix what each monitor measures, so callers of ViewMonitor depend on this
// order.
void RegisterViewMonitors() {
    ViewMonitor(0).Register("update_regions");
    ViewMonitor(1).Register("rebuild_regions");
    ViewMonitor(2).Register("blit_video");
}

int32 XView::LiveViewCount() {
    return gLiveViews;
}
XFont* XView::DefaultFont() {
    return Defaults::DefaultFont();
}
void XView::SetDefaultFont(XFont* font) {
    Defaults::SetDefaultFont(font);
}
int32 XView::DefaultJustification() {
    return Defaults::Justification();
}
XColor XView::DefaultForeColor() {
    return Defaults::Fore();
}
XColor XView::DefaultBackColor() {
    return Defaults::Back();
}
XColor XView::DefaultTextColor() {
    return Defaults::Text();
}

void XView::SetDefaultColors(const XColor& fore, const XColor& back, const XColor& text) {
    Defaults::SetColors(fore, back, text);
}

void XView::SetScrollBarLinks(const ScrollBarLinks& links) {
    gScrollBarLinks = links;
}

// Configure writes its colours back to these shared defaults. Without a reset the next template
// would begin with the colours of the view configured last.
void XView::ResetTemplateDefaults() {
    Defaults::Reset();
}

// ---- construction ---------------------------------------------------------------------------

XView::XView() : QObject(nullptr), XHandler(nullptr), contextMessage_(0), disposing_(false) {
    ++gLiveViews;
    InitDefaults();
}

// Delegating to the default constructor counts the view once and sets up all defaults before the
// frame is stored.
XView::XView(const XRect& frame) : XView() {
    frame_ = frame;
}

XView::~XView() {
    Dispose();
    --gLiveViews;
}

void XView::InitDefaults() {
    tabFocus_ = false;
    hScrollBar_ = nullptr;
    vScrollBar_ = nullptr;
    flags_ = 0;
    // With this mask ApplyResizeMask changes nothing: the view keeps its size and its distance
    // from the parent's left and top edges.
    resizeMask_ = kResizeLeft | kResizeTop;
    foreColor_ = XColor();
    backColor_ = XColor();
    textColor_ = XColor();
    colorKey_ = XColor(255, 0, 255, 255);
    alphaFactor_ = 255;
    frame_.Set(0, 0, 0, 0);
    justify_ = 0;
    touchable_ = false;
    transparent_ = false;
    alphaBlend_ = false;
    swipeable_ = false;
    defaultFocus_ = false;
    // The point (-1, -1) stands for no press. CancelMouse goes back to it after the release.
    lastMouseDown_ = XPoint(-1, -1);
    contextMenu_ = nullptr;
    firstChild_ = lastChild_ = nextSibling_ = prevSibling_ = parent_ = nullptr;
    rootHost_ = nullptr;
    scroll_ = XPoint(0, 0);
    hiddenCount_ = 0;
    visibleRegion_ = clipRegion_ = updateRegion_ = nullptr;
    windowOrigin_ = XPoint(0, 0);
    showParam_ = nullptr;
    showValues_ = nullptr;
    regionsDirty_ = true;
    subtreeDirty_ = false;
    drawing_ = false;
    visibleFlag_ = true;
    portJustify_ = 0;
    attached_ = false;
    window_ = nullptr;
    guiStyle_ = nullptr;
    ignoreStyle_ = false;
    // CreatePort reads parent_ and window_, so both must be cleared above. It finds no container
    // at this stage, and AttachToWindow asks again once there is one.
    ports_.SetCurrent(CreatePort());
    font_ = Defaults::DefaultFont() ? Defaults::DefaultFont() : GenevaFont();
}

// Cuts the ties to the parameter, the scroll bars, the children, the parent and the window in that
// order, so that none of them keeps a pointer to a dead view.
void XView::Dispose() {
    if (showParam_) {
        showParam_->RemoveObserver(this);
        showParam_ = nullptr;
    }
    XScrollBar* h = hScrollBar_;
    XScrollBar* v = vScrollBar_;
    // The members are cleared before the callbacks run, so a call back into this view finds no
    // scroll bars. One bar serving both directions is released only once.
    hScrollBar_ = nullptr;
    vScrollBar_ = nullptr;
    if (gScrollBarLinks.removeTarget) {
        if (h) gScrollBarLinks.removeTarget(h, this);
        if (v && v != h) gScrollBarLinks.removeTarget(v, this);
    }
    if (firstChild_) {
        // Each child leaving a shown view marks the regions of the parent's tree and
        // invalidates this view's frame there. That is done once here for them all, and not
        // at all when the parent is going away too: its own leaving covers this view. Marking
        // for each child took time in the square of the views.
        if (parent_ && !parent_->disposing_ && hiddenCount_ == 0) MarkParentAndInvalidateFrame();
        // RemoveChild tests this flag and then skips the marking that was just done for all the
        // children together.
        disposing_ = true;
        // The view owns its children, so they must come from new, or be taken out with RemoveChild
        // before the parent dies. The loop ends because each child's Dispose unlinks it and moves
        // firstChild_ on.
        while (firstChild_) {
            XView* child = firstChild_;
            delete child;  // its destruction removes it from this view
        }
    }
    // RemoveChild may detach this view. When that happens during destruction, the Detaching and
    // Detached hooks reached are XView's empty ones, since the subclass part is already gone.
    if (parent_) parent_->RemoveChild(this);
    // Still set when no parent detached the view, as for a root view, which has no parent to do
    // it.
    if (window_) window_->ForgetView(this);
    FreeRegions();
    delete showValues_;
    showValues_ = nullptr;
}

// ---- simple virtual operations --------------------------------------------------------------

bool XView::IsEnabled() {
    return false;
}
void XView::Relabel() {}
void XView::SetContextMenu(XQMenu* menu) {
    contextMenu_ = menu;
}

// The message carries a plain pointer, which is good only as long as the view lives.
void XView::DescribeInMessage(XMessage& message) {
    message.AddString("viewname", Name());
    message.AddPointer("pview", this);
}

const char* XView::TranslationContext() {
    return "MainMenu";
}
IViewContainer* XView::Window() const {
    return window_;
}
// Climbs to the root and answers its window, so a view that is linked into a tree but not yet
// attached already finds the tree's container.
IViewContainer* XView::Container() const {
    return parent_ ? parent_->Container() : Window();
}
bool XView::IsWindow() const {
    return false;
}
bool XView::StaysBehind() const {
    return false;
}
bool XView::StaysOnTop() const {
    return false;
}
bool XView::IsTouchable() const {
    return touchable_;
}
void XView::SetTouchable(bool touchable) {
    touchable_ = touchable;
}
XView* XView::View() {
    return this;
}
XRect XView::Frame() const {
    return frame_;
}

// Returns the previous flag so that a caller can put it back.
bool XView::SetVisibleFlag(bool visible) {
    const bool old = visibleFlag_;
    visibleFlag_ = visible;
    return old;
}

// The move and resize helpers only compute a rectangle. The virtual SetFrame does the rest, so
// subclass overrides, region marking and the frame hooks apply to them all.
void XView::MoveBy(const XPoint& delta) {
    XRect f = frame_;
    f.OffsetBy(delta.x, delta.y);
    SetFrame(f);
}

void XView::MoveTo(int x, int y) {
    MoveTo(XPoint(x, y));
}

void XView::MoveTo(const XPoint& origin) {
    XRect f = frame_;
    f.OffsetBy(origin.x - f.left, origin.y - f.top);
    SetFrame(f);
}

void XView::ResizeBy(int dx, int dy) {
    ResizeBy(XPoint(dx, dy));
}

void XView::ResizeBy(const XPoint& delta) {
    XRect f = frame_;
    f.right += delta.x;
    f.bottom += delta.y;
    SetFrame(f);
}

void XView::ResizeTo(const XPoint& size) {
    XRect f = frame_;
    f.right = f.left + size.x;
    f.bottom = f.top + size.y;
    SetFrame(f);
}

bool XView::IsSwipeable() const {
    return swipeable_;
}
XParam* XView::Param() {
    return nullptr;
}
int XView::CursorAt(const XPoint&) {
    return 0;
}
int XView::DefaultCursor(int) {
    return 28;
}
void XView::AttachedWithoutWindow() {}
void XView::Detached() {}
void XView::Detaching() {}
void XView::FrameMoved(const XPoint&) {}
void XView::FrameChanged(const XPoint&) {}
void XView::ChildFrameChanged(XView*) {}
XPoint XView::SizeLimit(bool maximum) {
    return maximum ? XPoint(1000, 1000) : XPoint(50, 20);
}
void XView::ReservedHook() {}
bool XView::ReservedQuery3(int, int, int) {
    return false;
}
bool XView::ReservedQuery2(int, int) {
    return false;
}
void XView::FocusChanged(bool) {}
void XView::WindowActivated(bool) {}
void XView::FontChanged() {}
bool XView::ReservedTrue() {
    return true;
}

XGraphicsPort* XView::CreatePort() {
    IViewContainer* c = Container();
    return c ? c->Port() : nullptr;
}

// Does nothing while the view has no looper, and a negative period counts as 0. DetachFromWindow
// removes the view's pulses, so they do not outlast its time in the tree.
void XView::StartPulse(int code, int period, bool oneShot) {
    if (XLooper* looper = Looper()) looper->AddPulse(this, code, static_cast<uint32>(std::max(period, 0)), oneShot);
}

void XView::StopPulse(int code) {
    if (XLooper* looper = Looper()) looper->RemovePulse(this, code);
}

// ---- input defaults (the widgets override these) ----------------------------------------------

namespace {
// p in the view's content coordinates moved into its parent's content coordinates.
XPoint ToParentContent(const XView* v, const XPoint& p) {
    // The view must have a parent. With the frame origin at (10, 20) and the parent scrolled to
    // (0, -30), the point (5, 5) becomes (15, 55), because scroll offsets are zero or negative.
    const XPoint o = v->FrameOrigin();
    const XPoint s = v->Parent()->ScrollOffset();
    return XPoint(p.x + o.x - s.x, p.y + o.y - s.y);
}
}  // namespace

bool XView::KeyDown(int, int*) {
    return false;
}

// Giving up the focus clears it only if this view holds it, so a late call cannot take it from
// another view. The signal is sent in either case, even without a container.
void XView::SetFocus(bool focus) {
    if (IViewContainer* c = Container()) {
        if (focus)
            c->SetFocusView(this);
        else if (c->FocusView() == this)
            c->SetFocusView(nullptr);
    }
    emit focusChanged(this, focus);
}

void XView::TabFocus(bool forward) {
    if (IViewContainer* c = Window()) c->FocusNext(forward);
}

bool XView::HasFocus() {
    IViewContainer* c = Container();
    return c && c->FocusView() == this;
}

// A left press climbs the parents until an override takes it, and a root view without one answers
// true. Button 2 opens the context menu of the view that was hit and does not climb.
bool XView::MouseDown(const XPoint& p, int button) {
    if (button == 1 && parent_) return parent_->MouseDown(ToParentContent(this, p), 1);
    if (button == 2) return ShowContextMenu();
    return button != 0;
}

// Only a move with button 1 alone climbs to the parent. Unlike a press, it ends in false at the
// root.
bool XView::MouseMoved(const XPoint& p, int buttons) {
    if (buttons == 1 && parent_) return parent_->MouseMoved(ToParentContent(this, p), 1);
    return false;
}

bool XView::MouseUp(const XPoint& p, int button) {
    if (button == 1 && parent_) return parent_->MouseUp(ToParentContent(this, p), 1);
    return false;
}

bool XView::MouseWheel(const XPoint& p, int delta) {
    if (parent_ && delta != 0) return parent_->MouseWheel(ToParentContent(this, p), delta);
    return false;
}

// Children are offered the click first. If none takes it, this view presses itself and is returned
// as the taker, whatever MouseDown answers.
XView* XView::Click(const XPoint& p) {
    if (IsHidden()) return nullptr;
    if (XView* taker = ClickChildren(p)) return taker;
    MouseDown(p, 1);
    return this;
}

// Ends a press by releasing the button where it went down, so the release does not act at the
// point where the pointer is now.
void XView::CancelMouse(const XPoint&) {
    MouseUp(lastMouseDown_, 1);
    lastMouseDown_ = XPoint(-1, -1);
}

bool XView::DragMoved(const XPoint& p) {
    if (IsHidden()) return false;
    return MouseMoved(p, 1);
}

// ---- labels, focus flags, show rule -----------------------------------------------------------

void XView::SetLabel(const QString& label) {
    label_ = label;
    // The label is stored first because overrides of Relabel may read it.
    Relabel();
    Invalidate();
}

// Null is treated as an empty text. Unlike SetLabel, this asks for no repaint.
void XView::SetLabelTranslated(const char* text) {
    label_ = QCoreApplication::translate(TranslationContext(), text ? text : "");
    Relabel();
}

void XView::SetLabelTranslated(const char* text, int arg) {
    QString t = QCoreApplication::translate(TranslationContext(), text ? text : "");
    // The number goes in after translation, so the text is looked up with its %1 and a translation
    // can put it elsewhere: "Band %1" with 3 becomes "Band 3".
    if (t.contains(QLatin1String("%1"))) t.replace(QLatin1String("%1"), QString::number(arg));
    label_ = t;
    Relabel();
}

void XView::SetDefaultFocus(bool on) {
    // The window's default is cleared only if this view had claimed it, so a view that never did
    // cannot remove another's.
    if (!on && defaultFocus_ && window_) window_->SetDefaultFocusView(nullptr);
    defaultFocus_ = on;
    if (on && window_) window_->SetDefaultFocusView(this);
}

// The rule object is created on first use and freed in Dispose. Without a show parameter the upper
// limit is the largest int32.
void XView::AddShowValue(int value) {
    if (!showValues_) showValues_ = new XShowRule();
    showValues_->SetSingle(value, showParam_ ? showParam_->Max() : 0x7FFFFFFF);
}

// A view that lacks either the parameter or the values counts as allowed to show.
bool XView::ShowRuleHolds() const {
    if (!showParam_ || !showValues_) return true;
    return showValues_->Holds(showParam_->Value());
}

void XView::ParamChanged(int32 code, XParam* source, int32) {
    if (!source || source != showParam_) return;
    if (code == kXParamChanged || code == kXParamChangedApproved) {
        if (!showValues_) return;
        const bool want = ShowRuleHolds();
        // SetVisible is called only when the state must change, because hiding is counted and
        // repeated calls could add up.
        if (want != (hiddenCount_ == 0)) SetVisible(want);
    } else if (code == kXParamGoingAway) {
        // The parameter is being destroyed. Dropping the pointer keeps Dispose from calling
        // RemoveObserver on it, and from here on ShowRuleHolds answers true.
        showParam_ = nullptr;
    }
}

XParam* XView::ParamAttribute(const XMessage& attrs, const char* name, int32 index) {
    return TemplateParam(attrs, name, index);
}

void XView::ReadShowRule(const XMessage& attrs) {
    XParam* param = ParamAttribute(attrs, "showparam");
    // Without "showparam" an earlier rule stays in force, so a template applied later need not
    // repeat it.
    if (!param) return;
    // The old parameter must forget this view first, since Dispose removes the observer only from
    // the current one.
    if (showParam_ && showParam_ != param) showParam_->RemoveObserver(this);
    // A view configured again with the same parameter (a template applied to it) observes it
    // once: it removes one entry when it goes, and a second would outlive it.
    const bool observed = showParam_ == param;
    showParam_ = param;
    if (!showValues_) showValues_ = new XShowRule();
    showValues_->Read(attrs, param->Max());
    if (observed)
        XHandler::Notify(kXParamChanged, param, 0);  // the rule applies at once, as a new observer's would
    else
        param->AddObserver(this, 0, true);
}

// ---- template attributes ----------------------------------------------------------------------

void XView::Configure(const XMessage& attrs) {
    // Attributes that are absent fall into two groups. Flags, mask, frame and rule keep their
    // value, while font, justification and colours go through the shared defaults.
    const char* text = nullptr;
    if (attrs.FindString("name", &text) == kXOk) SetName(text);
    if (attrs.FindString("label", &text) == kXOk) SetLabelTranslated(text, attrs.GetInt32("labelArg"));

    // "style" may occur several times, each with a comma-separated list. The words only switch
    // things on, so configuring again cannot clear a flag, and each "hidden" adds one to the
    // count.
    for (int32 i = 0; attrs.FindString("style", &text, i) == kXOk; ++i) {
        ForEachWord(text, [this](const XString& word) {
            if (SameWord(word, "touchable"))
                touchable_ = true;
            else if (SameWord(word, "transparent"))
                transparent_ = true;
            else if (SameWord(word, "alphablend"))
                alphaBlend_ = true;
            else if (SameWord(word, "swipeable"))
                swipeable_ = true;
            else if (SameWord(word, "hidden"))
                hiddenCount_ += 1;
            else if (SameWord(word, "tabFocus"))
                tabFocus_ = true;
        });
    }

    XColor key;
    if (attrs.FindColor("colorkey", &key) == kXOk) {
        // A colour key makes the view transparent even if the style list does not say so. In the
        // same way "alphafactor" turns on blending.
        transparent_ = true;
        colorKey_ = key;
    }
    int32 alpha = 0;
    if (attrs.FindInt32("alphafactor", &alpha) == kXOk) {
        alphaBlend_ = true;
        // Clamped before the cast, because 300 would otherwise wrap to 44 in eight bits instead of
        // becoming 255.
        alphaFactor_ = static_cast<uint8>(std::clamp(alpha, 0, 255));
    }

    void* pointer = nullptr;
    if (attrs.FindString("font", &text) == kXOk) {
        // The text is first tried as the name of a defined font. Only if there is none is it read
        // as a description with face, size and style.
        XFont* font = GetNamedFont(text, 0);
        if (!font) {
            const XFontAlias items = ReadFontItems(text);
            font = XFontRegistry::GetFont(items.face.CStr(), items.size, items.bold, items.italic, items.underline);
        }
        if (font) font_ = Defaults::TakeFont(font, font_);
    } else if (attrs.FindPointer("font", &pointer) == kXOk && pointer) {
        // The cast cannot be checked, so the message must really hold an XFont here.
        font_ = static_cast<XFont*>(pointer);
    } else {
        font_ = Defaults::TakeFont(nullptr, font_);
    }

    if (attrs.FindString("resizemask", &text) == kXOk) {
        // The listed words replace the default mask instead of adding to it, so "right" alone no
        // longer holds the left edge or the top.
        resizeMask_ = 0;
        ForEachWord(text, [this](const XString& word) {
            if (SameWord(word, "left"))
                resizeMask_ |= kResizeLeft;
            else if (SameWord(word, "right"))
                resizeMask_ |= kResizeRight;
            else if (SameWord(word, "top"))
                resizeMask_ |= kResizeTop;
            else if (SameWord(word, "bottom"))
                resizeMask_ |= kResizeBottom;
            else if (SameWord(word, "all"))
                resizeMask_ |= kResizeAll;
            else if (SameWord(word, "middle"))
                resizeMask_ |= kResizeMiddle;
            else if (SameWord(word, "special"))
                resizeMask_ |= kResizeSpecial;
        });
    }

    justify_ =
        Defaults::TakeJustification(attrs.FindString("textjustify", &text) == kXOk && text ? text : nullptr, justify_);

    XColor c;
    foreColor_ = attrs.FindColor("forecolor", &c) == kXOk ? c : Defaults::Fore();
    backColor_ = attrs.FindColor("backcolor", &c) == kXOk ? c : Defaults::Back();
    textColor_ = attrs.FindColor("textcolor", &c) == kXOk ? c : Defaults::Text();
    // The result becomes the default for the views configured next. After a block with a red
    // "forecolor", a block that names none is red too.
    Defaults::SetColors(foreColor_, backColor_, textColor_);

    ReadShowRule(attrs);

    XRect frame;
    if (attrs.FindRect("frame", &frame) == kXOk) {
        SetFrame(TemplateFrame(frame));
    }
    bool flag = false;
    if (attrs.FindBool("defaultFocus", &flag) == kXOk) SetDefaultFocus(flag);
    // No GUI styles are defined: the lookup answers none.
    if (attrs.FindString("guiStyle", &text) == kXOk && text && *text) guiStyle_ = nullptr;
    if (attrs.FindBool("ignoreStyle", &flag) == kXOk) ignoreStyle_ = flag;
}

// ---- the child list ---------------------------------------------------------------------------

XView* XView::FindView(const char* name, bool deep) const {
    // Compares all direct children before going deeper, so a near match wins over a deep one.
    // Names match in any case, but labels must match exactly, and they hold translated text.
    if (!name) return nullptr;
    const QString qname = QString::fromUtf8(name);
    for (XView* c = firstChild_; c; c = c->nextSibling_)
        if (c->label_ == qname || strcasecmp(c->Name(), name) == 0) return c;
    if (deep)
        for (XView* c = firstChild_; c; c = c->nextSibling_)
            if (XView* found = c->FindView(name, true)) return found;
    return nullptr;
}

XView* XView::RootView() {
    XView* v = this;
    while (v->parent_) v = v->parent_;
    return v;
}

int32 XView::CountChildren() const {
    int32 n = 0;
    for (XView* c = firstChild_; c; c = c->nextSibling_) ++n;
    return n;
}

QWidget* XView::TopLevelWidget() const {
    IViewContainer* c = Container();
    XQView* host = c ? c->Host() : nullptr;
    return host ? host->window() : nullptr;
}

void XView::ChildJoins(XView* child) {
    // A new view without children is dirty whole, and keeps this subtree's mark; a child
    // whose views may have been updated clears it.
    if (child->regionsDirty_ && !child->firstChild_) child->subtreeDirty_ = true;
    if (!child->subtreeDirty_) SubtreeNoLongerDirty();
}

// The first child is the front one, which ChildAt tests first. This only links the child, and
// attaching it is up to AddChild and InsertChild. A child that already has a parent is left alone.
void XView::LinkChild(XView* child, bool atFront) {
    if (!child || child->parent_) return;
    ChildJoins(child);
    child->parent_ = this;
    child->nextSibling_ = child->prevSibling_ = nullptr;
    if (!firstChild_) {
        firstChild_ = lastChild_ = child;
    } else if (atFront) {
        child->nextSibling_ = firstChild_;
        firstChild_->prevSibling_ = child;
        firstChild_ = child;
    } else {
        child->prevSibling_ = lastChild_;
        lastChild_->nextSibling_ = child;
        lastChild_ = child;
    }
}

// The child goes behind the sibling with index n: in A, B, C an n of 1 gives A, B, child, C. A
// negative n, or one past the last sibling, puts it in front.
void XView::InsertChildAt(XView* child, int n) {
    if (!child || child->parent_) return;
    ChildJoins(child);
    if (!firstChild_) {
        LinkChild(child, true);
        return;
    }
    XView* after = nullptr;
    if (n >= 0) {
        after = firstChild_;
        for (int i = 0; i < n && after; ++i) after = after->nextSibling_;
    }
    if (!after) {
        LinkChild(child, true);
        return;
    }
    child->parent_ = this;
    child->prevSibling_ = after;
    child->nextSibling_ = after->nextSibling_;
    if (after->nextSibling_)
        after->nextSibling_->prevSibling_ = child;
    else
        lastChild_ = child;
    // This link changes last, because the lines above still need the old successor.
    after->nextSibling_ = child;
}

// Only the links change. Window, handler and hidden count stay as they are, which lets
// BringToFront reorder a view without detaching it.
void XView::UnlinkChild(XView* child) {
    if (!child || child->parent_ != this) return;
    if (child->prevSibling_)
        child->prevSibling_->nextSibling_ = child->nextSibling_;
    else
        firstChild_ = child->nextSibling_;
    if (child->nextSibling_)
        child->nextSibling_->prevSibling_ = child->prevSibling_;
    else
        lastChild_ = child->prevSibling_;
    child->parent_ = child->nextSibling_ = child->prevSibling_ = nullptr;
}

void XView::MarkParentAndInvalidateFrame() {
    if (!parent_) return;
    parent_->MarkRegionsDirty(true);
    // The frame is in the parent's local coordinates; InvalidateRect takes content ones.
    XRect r = frame_;
    // Offsets are zero or negative, so this adds. A frame top of 40 in a parent scrolled to -30
    // becomes 70.
    r.OffsetBy(-parent_->scroll_.x, -parent_->scroll_.y);
    parent_->InvalidateRect(r);
}

// Attaches the whole subtree. It also runs with a null window, so views in a tree outside any
// window still get their handler chain and hidden count.
void XView::AttachToWindow(IViewContainer* window, XView* parentView, int32 hiddenDelta) {
    window_ = window;
    ports_.SetCurrent(CreatePort());
    if (parentView && parentView->IsTouchable()) touchable_ = true;
    if (!Looper()) {
        if (XApplication* app = GetApplication()) app->AddHandler(this);
        InsertNextHandler(parentView);
    }
    // The delta is the hidden count of the parent that the subtree joins. Below a parent hidden
    // twice, a view with count 0 gets 2 and shows only when both are lifted.
    hiddenCount_ += hiddenDelta;
    IViewContainer* childWindow = window;
    // A window view is itself the container for its children, so they are given it in place of the
    // outer window.
    if (IsWindow())
        if (IViewContainer* self = dynamic_cast<IViewContainer*>(this)) childWindow = self;
    // The children are attached before this view's own Attached runs, so an override can rely on
    // them being in place.
    for (XView* c = lastChild_; c; c = c->prevSibling_) c->AttachToWindow(childWindow, this, hiddenDelta);
    if (parent_ && hiddenCount_ == 0) MarkParentAndInvalidateFrame();
    Attached();
    // Set after the hook, because Attached registers the view for tabbing only while this is still
    // false.
    attached_ = true;
    if (!window) AttachedWithoutWindow();
}

void XView::Attached() {
    SetFont(font_ ? font_ : GenevaFont());
    if (!attached_ && tabFocus_ && window_) window_->AddTabView(this);
}

// Detaching runs while the window and the regions are still there, Detached after the children
// have gone but before window_ is cleared.
void XView::DetachFromWindow(bool clearParent, int32 hiddenDelta) {
    hiddenCount_ -= hiddenDelta;
    if (window_) Detaching();
    FreeRegions();
    // The children keep their parent pointers, so the removed subtree stays whole and can be
    // attached again.
    for (XView* c = firstChild_; c; c = c->nextSibling_) c->DetachFromWindow(false, hiddenDelta);
    if (window_) Detached();
    // The looper is held in a local because the calls below cut the view's links to it.
    if (XLooper* looper = Looper()) {
        looper->RemovePulses(this);
        looper->RemoveHandler(this);
        InsertNextHandler(nullptr);
    }
    if (window_) window_->ForgetView(this);
    window_ = nullptr;
    if (clearParent) parent_ = nullptr;
}

// The new child becomes the front one and takes over this view's hidden count. A child that
// already has a parent must be removed from it first.
void XView::AddChild(XView* child) {
    if (!child || child->parent_) return;
    LinkChild(child, true);
    child->AttachToWindow(Window(), this, hiddenCount_);
}

void XView::InsertChild(XView* child, int index) {
    if (!child || child->parent_) return;
    InsertChildAt(child, index);
    child->AttachToWindow(Window(), this, hiddenCount_);
}

// The child is not deleted, so whoever removes it owns it afterwards.
void XView::RemoveChild(XView* child) {
    if (!child || child->parent_ != this) return;
    // Whether this view was shown is read before the detach hooks get a chance to change it.
    const bool wasShown = hiddenCount_ == 0;
    UnlinkChild(child);
    if (Window()) {
        // This also runs while views are being destroyed, where an exception leaving the
        // destructor would end the program.
        try {
            child->DetachFromWindow(true, hiddenCount_);
        } catch (...) {}
    }
    if (parent_ && wasShown && !disposing_) MarkParentAndInvalidateFrame();
}

// Reorders the links only, so the view keeps its window, handlers and focus. Returns false for a
// view without a parent.
bool XView::BringToFront() {
    XView* p = parent_;
    if (!p) return false;
    p->UnlinkChild(this);
    if (StaysOnTop()) {
        p->LinkChild(this, true);
    } else {
        int n = 0;
        bool placed = false;
        for (XView* s = p->firstChild_; s; s = s->nextSibling_, ++n) {
            if (s->StaysOnTop()) {
                // Goes directly behind the sibling that stays on top. Raising B among T, A, B,
                // where T stays on top, gives T, B, A.
                p->InsertChildAt(this, n);
                placed = true;
                break;
            }
            if (s->StaysBehind()) {
                if (n == 0) {
                    // In front of the first sibling, which stays behind it.
                    p->LinkChild(this, true);
                } else {
                    p->InsertChildAt(this, n - 1);
                }
                placed = true;
                break;
            }
        }
        if (!placed) p->LinkChild(this, true);
    }
    MarkRegionsDirty(true);
    return true;
}

// Searches from front to back, so the upper of two overlapping children wins. Hidden ones are
// skipped, and only direct children are considered.
XView* XView::ChildAt(const XPoint& p) const {
    for (XView* c = firstChild_; c; c = c->nextSibling_)
        if (!c->IsHidden() && c->frame_.Contains(p.x, p.y)) return c;
    return nullptr;
}

// ---- frames -----------------------------------------------------------------------------------

void XView::SetFrame(const XRect& frame) {
    if (frame == frame_) return;
    // Move and growth are reported apart. Going from (0, 0, 100, 50) to (10, 0, 130, 50) gives a
    // move of (10, 0) and a growth of (20, 0).
    const XPoint move(frame.left - frame_.left, frame.top - frame_.top);
    const XPoint size(frame.Width() - frame_.Width(), frame.Height() - frame_.Height());
    (parent_ ? parent_ : this)->MarkRegionsDirty(true);
    // Stored before the children are resized, because a vertically centred child reads the new
    // height of its parent in ApplyResizeMask.
    frame_ = frame;
    if (size.x != 0 || size.y != 0) {
        ApplyResizeToChildren(size);
        FrameChanged(size);
    }
    if (move.x != 0 || move.y != 0) FrameMoved(move);
    if (parent_) parent_->ChildFrameChanged(this);
}

void XView::ApplyResizeToChildren(const XPoint& sizeDelta) {
    for (XView* c = lastChild_; c; c = c->prevSibling_) c->ApplyResizeMask(sizeDelta);
}

// The delta is the parent's growth. Holding only the near edge changes nothing, both edges stretch
// the view, and only the far edge moves it.
void XView::ApplyResizeMask(const XPoint& delta) {
    const int32 dx = delta.x;
    const int32 dy = delta.y;
    const uint32 m = resizeMask_;
    XRect f = frame_;
    if (m & kResizeMiddle) {
        // Halves that meet keep meeting, because both use the same rounding. With frames 0..100
        // and 100..200 and a growth of 5, the left one ends at (200 + 5 + 1) / 2 = 103 and the
        // right one starts there.
        if (m & kResizeLeft) f.right = (2 * f.right + dx + 1) / 2;
        if (m & kResizeRight) {
            f.left = (2 * f.left + dx + 1) / 2;
            f.right = f.right + dx;
        }
    } else if (m & kResizeRight) {
        if (m & kResizeLeft) {
            f.right += dx;
        } else {
            f.left += dx;
            f.right += dx;
        }
    }
    if (m & kResizeVMiddle) {
        if (m & (kResizeTop | kResizeBottom)) {
            if (m & kResizeTop) f.bottom = (2 * f.bottom + dy + 1) / 2;
            if (m & kResizeBottom) {
                f.top = (2 * f.top + dy + 1) / 2;
                f.bottom = f.bottom + dy;
            }
        } else if (parent_) {
            // Stays centred: moves by half of the parent's growth.
            const int32 h = parent_->Bounds(true).Height();
            // Taking the difference of two halves avoids drift. Growing from 100 to 101 moves by 0
            // and on to 102 by 1, whereas halving each single step would never move the view.
            const int32 move = h / 2 - (h - dy) / 2;
            f.top += move;
            f.bottom += move;
        }
    } else if (m & kResizeBottom) {
        if (m & kResizeTop) {
            f.bottom += dy;
        } else {
            f.top += dy;
            f.bottom += dy;
        }
    }
    // SetFrame passes the change on to the view's own children, and stops at once if the mask left
    // the frame as it was.
    SetFrame(f);
}

XRect XView::Bounds(bool scrolled) const {
    XRect b(0, 0, Width(), Height());
    // Gives the part of the content now in view. A height of 100 scrolled to -30 covers 30 to 130.
    if (scrolled) b.OffsetBy(-scroll_.x, -scroll_.y);
    return b;
}

XRect XView::VisibleBounds(bool scrolled) const {
    XRect empty(0, 0, 0, 0);
    if (IsHidden()) return empty;
    // While an update region is set, it narrows the answer to the part being updated. Without
    // either region the result is empty.
    const XRegion* r = updateRegion_ ? updateRegion_ : visibleRegion_;
    if (!r) return empty;
    XRect b = Bounds(false);
    XRect out;
    if (!XRect::Intersection(b, r->Bounds(), out)) return empty;
    if (scrolled) out.OffsetBy(-scroll_.x, -scroll_.y);
    return out;
}

XRect XView::ParentRect() const {
    XRect r = VisibleBounds(true);
    LocalToParentRect(r);
    return r;
}

// ---- coordinates ------------------------------------------------------------------------------

void XView::ParentToLocalPoint(XPoint& p) const {
    p.x -= frame_.left;
    p.y -= frame_.top;
}

void XView::ParentToLocalRect(XRect& r) const {
    r.OffsetBy(-frame_.left, -frame_.top);
}

void XView::LocalToParentPoint(XPoint& p) const {
    p.x += frame_.left;
    p.y += frame_.top;
}

void XView::LocalToParentRect(XRect& r) const {
    r.OffsetBy(frame_.left, frame_.top);
}

// Adds up the frame origins to the root: (5, 5) inside (10, 20) gives (15, 25). Scrolling needs no
// term of its own, because ScrollBy shifts the frames of the children.
void XView::LocalToWindowPoint(XPoint& p) const {
    for (const XView* v = this; v; v = v->parent_) v->LocalToParentPoint(p);
}

void XView::LocalToWindowRect(XRect& r) const {
    for (const XView* v = this; v; v = v->parent_) v->LocalToParentRect(r);
}

void XView::WindowToLocalPoint(XPoint& p, bool ownScroll) const {
    for (const XView* v = this; v; v = v->parent_) v->ParentToLocalPoint(p);
    // Going on to content coordinates takes this view's own offset too. At a scroll of -30 a local
    // y of 10 becomes 40.
    if (ownScroll) {
        p.x -= scroll_.x;
        p.y -= scroll_.y;
    }
}

void XView::WindowToLocalRect(XRect& r, bool ownScroll) const {
    for (const XView* v = this; v; v = v->parent_) v->ParentToLocalRect(r);
    if (ownScroll) r.OffsetBy(-scroll_.x, -scroll_.y);
}

// Refreshes the stored origin as well as returning it. HostOrigin computes the same point without
// touching the view.
XPoint XView::WindowOrigin() {
    windowOrigin_ = XPoint(0, 0);
    LocalToWindowPoint(windowOrigin_);
    return windowOrigin_;
}

XPoint XView::HostOrigin() const {
    XPoint p(0, 0);
    LocalToWindowPoint(p);
    return p;
}

// Without a container the result stays in window coordinates.
void XView::LocalToScreenRect(XRect& r) {
    LocalToWindowRect(r);
    if (IViewContainer* c = Container()) c->WindowToScreenRect(r);
}

void XView::LocalToScreenPoint(XPoint& p) {
    LocalToWindowPoint(p);
    if (IViewContainer* c = Container()) c->WindowToScreenPoint(p);
}

void XView::ScreenToLocalPoint(XPoint& p) {
    // The reverse order of LocalToScreenPoint: the window position is taken off first, then the
    // frames.
    if (IViewContainer* c = Container()) c->ScreenToWindowPoint(p);
    WindowToLocalPoint(p, false);
}

void XView::ScreenToLocalRect(XRect& r) {
    if (IViewContainer* c = Container()) c->ScreenToWindowRect(r);
    WindowToLocalRect(r, false);
}

// ---- scrolling --------------------------------------------------------------------------------

void XView::ScrollBy(int dx, int dy) {
    ScrollBy(XPoint(dx, dy));
}

void XView::ScrollBy(const XPoint& delta) {
    if (delta.x == 0 && delta.y == 0) return;
    const XPoint old = scroll_;
    // Offsets never rise above 0. From -10 a delta of 25 stops at 0, so the children move by 10.
    // There is no limit here in the other direction, and the caller has to keep to the content's
    // size.
    scroll_.x = std::min(scroll_.x + delta.x, 0);
    scroll_.y = std::min(scroll_.y + delta.y, 0);
    // A view without a parent only records the offset, and its children stay where they are.
    if (!parent_) return;
    // The children move by what the offset really moved, so that a scroll past the top
    // or the left edge does not shift them away from the offset.
    const XPoint moved(scroll_.x - old.x, scroll_.y - old.y);
    if (moved.x == 0 && moved.y == 0) return;
    for (XView* c = firstChild_; c; c = c->nextSibling_) {
        XRect f = c->frame_;
        f.OffsetBy(moved.x, moved.y);
        // Going through SetFrame lets the children's own overrides and FrameMoved hooks see the
        // shift.
        c->SetFrame(f);
    }
    if (!IsHidden()) {
        MarkRegionsDirty(true);
        Invalidate();
    }
    if (gScrollBarLinks.showValue) {
        // Bars count upwards from 0, so the offset is negated: -30 shows as 30.
        if (delta.x != 0 && hScrollBar_) gScrollBarLinks.showValue(hScrollBar_, -scroll_.x);
        if (delta.y != 0 && vScrollBar_) gScrollBarLinks.showValue(vScrollBar_, -scroll_.y);
    }
}

void XView::ScrollTo(int x, int y) {
    ScrollTo(XPoint(x, y));
}

// Takes an absolute offset, zero or negative like the stored one. From -30 to -50 it scrolls by
// -20, and a positive target ends at 0.
void XView::ScrollTo(const XPoint& offset) {
    ScrollBy(XPoint(offset.x - scroll_.x, offset.y - scroll_.y));
}

// ---- ports ------------------------------------------------------------------------------------

void XView::SetPort(XGraphicsPort* port) {
    ports_.SetCurrent(port);
    for (XView* c = firstChild_; c; c = c->nextSibling_) c->SetPort(port);
}

void XView::PushPort(XGraphicsPort* port) {
    ports_.Push(port);
}

XGraphicsPort* XView::PopPort() {
    return ports_.Pop();
}

void XView::SetPortBackColor(XColor c) {
    if (XGraphicsPort* port = Port()) port->SetBackColor(c);
}

void XView::PropagateActivation(bool active) {
    WindowActivated(active);
    // The view that holds the focus also hears of the change, so it can adapt its focus look while
    // the window is inactive without losing the focus itself.
    if (window_ && window_->FocusView() == this) FocusChanged(active);
    for (XView* c = firstChild_; c; c = c->nextSibling_) c->PropagateActivation(active);
}
