// XView on JUCE: the base of every view, window, dialog and widget of the installer.
//
// Each view is itself a JUCE Component (the toolkit keeps its bounds, parent, children,
// visibility and name, and reports paint, mouse and key events), a message handler on the
// application looper and a receiver of broadcaster connections. The outermost view of a
// tree (the root view) keeps the tree's focus view and swipe state.
//
// Frames are left, top, right, bottom in the parent's coordinates (right and bottom
// exclusive). Views configure themselves from template attribute messages (Configure);
// a view configured with a font, a justification or colours makes them the defaults of
// the views configured after it, and a new view starts with the colours of the view
// configured before it.
//
// GUI thread only; invalidation from another thread is ignored.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "core/XColor.h"
#include "core/XHandler.h"
#include "core/XMessage.h"
#include "core/XMessageCodes.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "models/XShowRule.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "juce/base/XBroadcaster.h"

class XParam;

inline namespace juce_edition {

class XFont;
class XGraphicsPort;
class XLookAndFeel;
class XPopupMenu;
class XView;

// Resize mask bits: how a view follows its parent's size.
enum : uint32 {
    kXResizeLeft = 1,
    kXResizeRight = 2,
    kXResizeTop = 4,
    kXResizeBottom = 8,
    kXResizeHCentre = 16,
    kXResizeVCentre = 32,
};

// JUCE justification flags of a view's text.
enum : uint8 {
    kXJustifyLeft = 1,
    kXJustifyRight = 2,
    kXJustifyCentre = 4,
};

// What SetAttribute receives: a kind (1 text, 7 integer, 8 none) and its value.
class XTemplateValue {
public:
    enum Kind : int32 { kText = 1, kInteger = 7, kNone = 8 };

    XTemplateValue() = default;
    explicit XTemplateValue(const char* text) : kind_(kText), text_(text ? text : "") {}
    explicit XTemplateValue(int32 value) : kind_(kInteger), integer_(value) {}

    int32 Kind() const { return kind_; }
    // The text, the integer in decimal, else "": a text of its own for each call.
    XString AsText() const;
    XRect AsRect() const { return XRect(0, 0, 0, 0); }
    XColor AsColor() const { return XColor(0, 0, 0, 255); }

private:
    int32 kind_ = kNone;
    XString text_;
    int32 integer_ = 0;
};

// The tree services of a view; the framework uses the root view's.
class XViewContainer {
public:
    explicit XViewContainer(XView& view) : view_(view) {}
    // The view going away: no longer the focus view.
    void ForgetView(XView* view);
    void LocalToScreenRect(XRect& r) const;
    void LocalToScreenPoint(XPoint& p) const;
    void ScreenToLocalPoint(XPoint& p) const;
    void ScreenToLocalRect(XRect& r) const;
    // Stores view; FocusChanged (false) on the previous focus view, (true) on the new one.
    void SetFocusView(XView* view);
    XView* FocusView() const { return focusView_; }
    // The view when it is swipeable, else null; restarts the swipe.
    void SetSwipeSource(XView* view);
    XView* SwipeSource() const { return swipeSource_; }
    bool IsSwipeActive() const { return false; }
    XView* ParentView() const;

private:
    friend class XView;
    XView& view_;
    XView* focusView_ = nullptr;
    XView* swipeSource_ = nullptr;
    bool swipeRestart_ = true;
    float swipeValue_ = 0.0f;
    std::vector<XView*> swept_;
};

class XView : public juce::Component, public XHandler, public XListener {
public:
    XView();
    explicit XView(const XRect& frame);
    ~XView() override;

    // A new view of the class registered under the keyword (any case); a plain XView
    // when none is. The template reader makes its views here: they are marked as made by
    // a template (MadeByTemplate), for the window that built the tree to destroy.
    static XView* CreateView(const char* keyword);
    // The number of views that exist now (GUI thread only).
    static int32 LiveViewCount();

    // ---- toolkit hooks ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void setVisible(bool visible) override;
    void parentHierarchyChanged() override;
    void childrenChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void paint(juce::Graphics& g) override;
    // The key routing: the root's focus view, then the root, then the application's key
    // handler; once per key, by the first view JUCE offers it to.
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;

    // ---- own virtual operations ----
    virtual void SetAttribute(const char* key, const XTemplateValue& value);
    // First time only: joins the application looper, observes the show parameter.
    virtual void Attach();
    virtual void Attached() {}
    virtual void MoveEdgesBy(const XPoint&) {}
    virtual void SizeChanged(int32, int32) {}
    virtual void FocusChanged(bool) {}
    virtual void Configure(const XMessage& attrs);
    // Applies the named template (looked up by the resource manager) to this view.
    virtual void ApplyTemplate(const char* templateName);
    virtual void Show();
    virtual void Hide();
    virtual void MoveTo(const XPoint& p);
    virtual XRect Bounds(bool flag = true);
    // Paints the view into port (paint wraps the toolkit context in a port for the call):
    // nothing when transparent, else the visible area erased in the back colour.
    virtual void Draw(XGraphicsPort* port);
    // The port takes the view's font, fore and back colours and text justification.
    virtual void SetupPort(XGraphicsPort* port);
    virtual int32 WindowStyle() { return 0; }
    virtual bool IsCentred() { return false; }
    virtual bool IsEnabled() { return false; }
    virtual XParam* Param() { return nullptr; }
    virtual const char* TranslationContext() { return "MainMenu"; }
    virtual void LabelChanged() {}
    virtual uint8 UserFlag() { return userFlag_; }
    virtual void SetUserFlag(uint8 flag) { userFlag_ = flag; }
    virtual int32 CursorAt(const XPoint&) { return 0; }
    virtual bool KeyDown(int32 key, int32 modifiers);
    virtual bool MouseDown(const XPoint& p, int32 button);
    virtual bool MouseMoved(const XPoint& p, int32 button);
    virtual bool MouseUp(const XPoint& p, int32 button);
    virtual bool MouseWheel(const XPoint& p, int32 delta);
    virtual bool Click(const XPoint& p);
    virtual bool ShowContextMenu(const XPoint& p);
    virtual void SetContextMenu(XPopupMenu* menu) { contextMenu_ = menu; }
    virtual void SetFocus(bool on);
    virtual void FocusSibling(bool backwards);
    virtual bool HasFocus() { return hasKeyboardFocus(false); }
    virtual void FontChanged() {}
    virtual void Invalidate(const XRect& r);
    virtual void InvalidateRect(const XRect& r);
    // Paints what waits to be repainted in the view's window now, not at the next turn of the
    // event loop (GUI thread only).
    virtual void UpdateWindow();
    // A child that its attachment puts on the desktop (a window a template declared inside
    // another's) leaves this view at once: it keeps no parent pointer, and when a template
    // made it, this view keeps it and destroys it with itself (KeptWindows).
    virtual void AddChild(XView* child);
    virtual void RemoveChild(XView* child);

    // ---- handler ----
    void MessageReceived(XMessage* message) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- geometry ----
    XRect Frame() const;
    void SetFrame(const XRect& frame);
    void MoveBy(int32 dx, int32 dy);
    void MoveTo(int32 x, int32 y) { MoveTo(XPoint(x, y)); }
    void ResizeTo(int32 width, int32 height);
    // A view on the desktop is a native window, whose sides X11 holds in 16 bits and whose
    // repaint image JUCE makes as large as the window: its size is cut to what the displays
    // can show (XBackingSizeLimit), with a line in the log. True when it was cut.
    bool CutToWindowSize(int32& width, int32& height) const;
    int32 Width() const { return getWidth(); }
    int32 Height() const { return getHeight(); }
    XRect VisibleBounds() const;
    void ParentToLocalPoint(XPoint& p) const;
    void LocalToParentPoint(XPoint& p) const;
    void ParentToLocalRect(XRect& r) const;
    void LocalToScreenPoint(XPoint& p) const;
    void ScreenToLocalPoint(XPoint& p) const;
    // The desktop's mouse position in the view's coordinates, and the buttons held now:
    // 1 left, 2 right, 4 middle.
    void GetMouse(XPoint& where, int32& buttons) const;
    uint32 ResizeMask() const { return resizeMask_; }
    void SetResizeMask(uint32 mask) { resizeMask_ = mask; }

    // ---- colours, font, label ----
    XColor ForeColor() const { return foreColor_; }
    XColor BackColor() const { return backColor_; }
    XColor TextColor() const { return textColor_; }
    void SetForeColor(const XColor& c) { foreColor_ = c; }
    void SetBackColor(const XColor& c) { backColor_ = c; }
    void SetTextColor(const XColor& c) { textColor_ = c; }
    XColor ColorKey() const { return colorKey_; }
    void SetColorKey(bool on, const XColor& c);
    bool IsTransparent() const { return transparent_; }
    void SetTransparent(bool on);
    uint8 Justification() const { return justify_; }
    // The view's font; null for the default font.
    XFont* FontPointer() const { return font_; }
    // The font the view draws with: its own; else, under a default GUI style, the font
    // of the alias "medium" (entered as arial 10 when missing); else a built-in plain font.
    XFont* Font() const;
    void SetFont(XFont* font);
    // The view's GUI style, else the default GUI style (null when there is none).
    XLookAndFeel* GuiStyle() const;
    void SetGuiStyle(XLookAndFeel* style) { guiStyle_ = style; }
    // The label translated in the view's context, the lowest of "%1" to "%9" replaced by
    // number; then LabelChanged.
    void SetLabelTranslated(const char* text, int32 number);
    const XString& Label() const { return label_; }
    void InvalidateBounds() { InvalidateRect(Bounds(true)); }

    // ---- tree ----
    XView* ParentView() const { return parentView_; }
    XView* RootView();
    // The first framework-view child named name (any case); deep searches depth first.
    XView* FindView(const char* name, bool deep);
    XViewContainer& Container() { return container_; }
    bool IsSwipeable() const { return swipeable_; }
    bool WasAttached() const { return attached_; }
    // Made by CreateView, for a template: the window whose tree holds it destroys it. A
    // widget's own inner views are not, and stay the widget's to destroy.
    bool MadeByTemplate() const { return madeByTemplate_; }
    // The windows made by a template that AddChild saw leave this view for the desktop and
    // that still exist: they go when this view goes.
    std::vector<XView*> KeptWindows() const;

    // ---- show rule ----
    XParam* ShowParam() const { return showParam_; }
    // True without a show parameter; else whether its value shows the view.
    bool ShowRuleHolds() const;

    // ---- pulses ----
    void StartPulse(int32 code, uint32 periodMs, bool oneShot);
    void StopPulse(int32 code);

    // ---- screens ----
    static int32 ScreenCount();
    // A negative index counts as 0, one past the end gives monitor 0; 0, 0, 1024, 768
    // without any monitor.
    static XRect ScreenArea(int32 index);
    // The monitor area that holds the view's screen position; 0, 0, 1024, 768 when none.
    static XRect ScreenOf(XView* view);

    // ---- process-wide ----
    // Set while a double click is delivered as a press and a release.
    static bool IsDoubleClickPending();
    static void ResetTemplateDefaults();
    // The cursor-shown switch, on at start: while it is off every view shows no pointer
    // (controls that drag hide it). Each change takes effect at once, without a mouse move.
    static void HideCursor();
    static void ShowCursor();
    static bool IsCursorShown();
    // Moves the pointer to x, y in screen coordinates.
    static void SetMousePosition(int32 x, int32 y);
    // How a context menu is popped up (installed by the popup menu): at p in screen
    // coordinates, for view.
    using ContextMenuPopper = void (*)(XPopupMenu* menu, const XPoint& screen, XView* view);
    static void SetContextMenuPopper(ContextMenuPopper popper);

    // focusChanged (view, on): emitted by SetFocus.
    XBroadcaster<XView*, bool> focusChanged;

protected:
    void InitDefaults();
    // Stores the text as the label as it stands, then LabelChanged.
    void SetLabelText(const XString& text);

private:
    void ReadShowRule(const XMessage& attrs);
    void ApplyShowRule();
    void SwipeStep(const XPoint& screen);
    // Whether a view between the keyboard focus and this one was offered the key first.
    bool KeyRoutedBelow() const;
    // Routes a key in the framework's codes; true when something took it.
    bool RouteKey(int32 code, int32 modifiers);
    // The button rule: the code an event gives, -2 when nothing is delivered.
    int32 ButtonOf(const juce::MouseEvent& e, bool press, bool release);

    XViewContainer container_{*this};
    XPopupMenu* contextMenu_ = nullptr;
    XString label_;
    uint8 userFlag_ = 0;
    XParam* showParam_ = nullptr;
    std::unique_ptr<XShowRule> showValues_;
    XColor colorKey_;
    bool transparent_ = false;
    uint8 justify_ = kXJustifyLeft;
    XFont* font_ = nullptr;
    XLookAndFeel* guiStyle_ = nullptr;
    uint32 resizeMask_ = kXResizeLeft | kXResizeTop;
    bool attached_ = false;
    bool swipeable_ = false;
    bool madeByTemplate_ = false;
    XView* parentView_ = nullptr;
    std::vector<juce::Component::SafePointer<XView>> keptWindows_;
    XColor foreColor_;
    XColor backColor_;
    XColor textColor_;
    XRect lastOwnArea_{0, 0, 0, 0};
    XRect lastParentArea_{0, 0, 0, 0};
    int32 pressedButton_ = 0;
};

}  // namespace juce_edition
