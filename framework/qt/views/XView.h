// XView: the retained-mode view of the framework.
//
// A view is a rectangle in a tree of views that a host widget (XQView) owns, shows and
// feeds with input. It is not a toolkit widget: it is a Qt object (for its signal, slot
// and class name) and a message handler at once, so that it can receive messages, observe
// parameters and run pulses on the application looper.
//
// Children: the first child is the front-most (hit first, drawn last). Frames are kept in
// the parent's local coordinates; a root view's frame is in the host widget's. Local
// coordinates are relative to the frame's top-left; content coordinates are local minus
// the scroll offset; window coordinates are the host widget's.
//
// Views never paint when they change: they invalidate areas, which their host collects
// and repaints later (UpdateRegion). Each view keeps three regions in local coordinates:
// the clip region (what its ancestors leave visible, less child windows), the visible
// region (the clip region less its opaque children) and, only while painting, the update
// region.
//
// Template defaults are sticky: a view configured with a font, a justification or colours
// makes them the defaults for the views configured after it.
//
// Views run on the GUI thread only; invalidation from any other thread is ignored.
#pragma once

#include <QObject>
#include <QString>

#include "core/XColor.h"
#include "core/XHandler.h"
#include "core/XMessage.h"
#include "core/XPoint.h"
#include "core/XRasterOps.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "qt/views/IViewContainer.h"
#include "qt/views/XDrawSession.h"

class QPixmap;
class QWidget;
class XFont;
class XGraphicsPort;
class XParam;
class XPerfMonitor;
class XQMenu;
class XQView;
class XRegion;
class XScrollBar;
class XShowRule;

// Resize mask bits: how a child follows a resize of its parent.
enum : uint32 {
    kResizeLeft = 0x01,
    kResizeRight = 0x02,
    kResizeTop = 0x04,
    kResizeBottom = 0x08,
    kResizeAll = 0x0F,
    kResizeMiddle = 0x10,
    kResizeVMiddle = 0x20,  // set by no template word
    kResizeSpecial = 0x40,
};

// View flag: opaque children are not cut out of the view's visible region.
constexpr uint32 kViewKeepChildrenInVisible = 0x20;

// Frame flags of DrawFrame3D.
enum : uint32 {
    kFramePressed = 0x08,
    kFrameNotPressed = 0x10,  // with 0x08: drawn raised after all
    kFrameThin = 0x20,
    kFramePlainInner = 0x80,
    kFrameFlat = 0x100,
    kFrameDisabled = 0x200,
    kFrameNoFill = 0x10000,
};

// True on the application looper's thread (every thread while there is no application).
bool IsGuiThread();

// Registers the view monitors "update_regions", "rebuild_regions" and "blit_video".
void RegisterViewMonitors();
// 0 "update_regions", 1 "rebuild_regions", 2 "blit_video".
XPerfMonitor& ViewMonitor(int index);

class XView : public QObject, public XHandler, public XDrawTarget {
    Q_OBJECT

public:
    XView();
    // Sets the frame directly (no hooks).
    explicit XView(const XRect& frame);
    ~XView() override;

    // ---- virtual operations, in slot order ----
    // Reads the template attributes; subclasses read their own keys and then call this.
    virtual void Configure(const XMessage& attrs);
    // Tears the view down: show parameter, scroll bars, children, parent, window, regions.
    virtual void Dispose();
    // Whether the host gives the view mouse presses; false.
    virtual bool IsEnabled();
    // Hook after the label changed.
    virtual void Relabel();
    virtual void SetContextMenu(XQMenu* menu);
    // Adds "viewname" (the handler name) and "pview" (this view).
    virtual void DescribeInMessage(XMessage& message);
    // "MainMenu".
    virtual const char* TranslationContext();
    // Links at the front and attaches.
    virtual void AddChild(XView* child);
    // Links after the child at index and attaches.
    virtual void InsertChild(XView* child, int index);
    // Unlinks and detaches.
    virtual void RemoveChild(XView* child);
    virtual IViewContainer* Window() const;
    // The parent's container, or the window for a root view.
    virtual IViewContainer* Container() const;
    // Window views answer true and become the window of their children.
    virtual bool IsWindow() const;
    virtual bool StaysBehind() const;
    virtual bool StaysOnTop() const;
    virtual bool IsTouchable() const;
    virtual void SetTouchable(bool touchable);
    virtual XView* View();
    virtual XRect Frame() const;
    // Moves and resizes; children follow by their resize masks. Does not invalidate.
    virtual void SetFrame(const XRect& frame);
    // Stores the visible flag and answers the old one; nothing is redrawn.
    virtual bool SetVisibleFlag(bool visible);
    virtual void MoveBy(const XPoint& delta);
    virtual void MoveTo(int x, int y);
    virtual void MoveTo(const XPoint& origin);
    virtual void ResizeBy(int dx, int dy);
    virtual void ResizeBy(const XPoint& delta);
    virtual void ResizeTo(const XPoint& size);
    virtual bool IsSwipeable() const;
    // Null; controls answer their bound parameter.
    virtual XParam* Param();
    // rgn in local coordinates.
    virtual void InvalidateRegion(const XRegion& region);
    // r in content coordinates.
    virtual void InvalidateRect(const XRect& r);
    virtual int CursorAt(const XPoint& p);
    virtual int DefaultCursor(int unused);
    virtual void LocalToScreenRect(XRect& r);
    virtual void LocalToScreenPoint(XPoint& p);
    virtual void ScreenToLocalPoint(XPoint& p);
    virtual void ScreenToLocalRect(XRect& r);
    virtual void AttachedWithoutWindow();
    virtual void Detached();
    // Font into the port; tab-focus registration on the first attachment. Widgets load
    // pictures and lay out here and call this first.
    virtual void Attached();
    virtual void Detaching();
    // The default paint: the bounds filled with the background colour.
    virtual void Draw();
    virtual void FrameMoved(const XPoint& delta);
    virtual void FrameChanged(const XPoint& delta);
    virtual void ChildFrameChanged(XView* child);
    // (1000, 1000) for the maximum, else (50, 20).
    virtual XPoint SizeLimit(bool maximum);
    virtual void ReservedHook();
    virtual bool KeyDown(int key, int* modifiers);
    virtual void SetFocus(bool focus);
    virtual void TabFocus(bool forward);
    virtual bool HasFocus();
    virtual void SetVisible(bool show);
    virtual bool MouseDown(const XPoint& p, int button);
    virtual bool MouseMoved(const XPoint& p, int buttons);
    virtual bool MouseUp(const XPoint& p, int button);
    virtual bool MouseWheel(const XPoint& p, int delta);
    virtual XView* Click(const XPoint& p);
    virtual void CancelMouse(const XPoint& p);
    virtual bool DragMoved(const XPoint& p);
    virtual bool ReservedQuery3(int a, int b, int c);
    virtual bool ReservedQuery2(int a, int b);
    virtual void FocusChanged(bool focused);
    virtual void WindowActivated(bool active);
    virtual void FontChanged();
    // A pulse for the view's handler on its looper; nothing without a looper.
    virtual void StartPulse(int code, int period, bool oneShot);
    virtual void StopPulse(int code);
    virtual void ScrollBy(int dx, int dy);
    virtual void ScrollBy(const XPoint& delta);
    virtual void ScrollTo(int x, int y);
    virtual void ScrollTo(const XPoint& offset);
    // Asks the window to flush at once when the view shows.
    virtual void IdleUpdate();
    // Rebuilds the clip and visible regions when dirty (or forced), then the children's.
    virtual void UpdateRegions(bool force);
    virtual bool ReservedTrue();
    // The container's port; null without a container.
    virtual XGraphicsPort* CreatePort();

    // The show parameter's changes (XHandler).
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- tree ----
    // The first child whose label equals name exactly or whose handler name equals it
    // without regard to case; deep searches the subtrees too. The view is not compared.
    XView* FindView(const char* name, bool deep) const;
    XView* Parent() const { return parent_; }
    XView* RootView();
    XView* FirstChild() const { return firstChild_; }
    XView* LastChild() const { return lastChild_; }
    XView* NextSibling() const { return nextSibling_; }
    XView* PreviousSibling() const { return prevSibling_; }
    int32 CountChildren() const;
    bool HasWindow() const { return Window() != nullptr; }
    // The top-level toolkit widget of the host; null without a container.
    QWidget* TopLevelWidget() const;
    // Sets the child's parent and links it at the front or the back; a child that has a
    // parent already is left alone.
    void LinkChild(XView* child, bool atFront);
    // Links the child after the n-th child (0 = behind the first); negative or past the
    // last: at the front.
    void InsertChildAt(XView* child, int n);
    // Only for a child of this view: clears its parent and sibling links.
    void UnlinkChild(XView* child);
    void AttachToWindow(IViewContainer* window, XView* parentView, int32 hiddenDelta);
    void DetachFromWindow(bool clearParent, int32 hiddenDelta);
    // Moves the view to the front among its siblings (behind those that stay on top).
    bool BringToFront();
    // The first child, in child order, not hidden, whose frame contains p (edges count).
    XView* ChildAt(const XPoint& p) const;

    // ---- input (XViewInput.cpp) ----
    // The tap search: the child at p, else the children around p in rings of 4, 8 and 12
    // pixels; the view that took the tap, or null.
    XView* ClickChildren(const XPoint& p);
    // Offers the tap to the child (p in this view's content coordinates); the child's answer.
    XView* DeliverClick(XView* child, const XPoint& p);
    // Pops up the context menu of the view or its nearest ancestor that has one, at the
    // mouse; false when none has one.
    bool ShowContextMenu();
    // The mouse in local coordinates and the buttons held (2 right, 1 left, 0 none).
    void GetMouse(XPoint& p, int& buttons);

    // ---- geometry ----
    XPoint FrameOrigin() const { return XPoint(frame_.left, frame_.top); }
    int32 Width() const { return frame_.Width(); }
    int32 Height() const { return frame_.Height(); }
    // (0, 0, width, height); scrolled: shifted by minus the scroll offset.
    XRect Bounds(bool scrolled) const override;
    // The bounds cut to the update region's (else the visible region's) bounding box.
    XRect VisibleBounds(bool scrolled) const;
    // VisibleBounds(true) in the parent's coordinates.
    XRect ParentRect() const;
    XPoint ScrollOffset() const override { return scroll_; }
    // Applies a size delta of this view's parent to this view by its resize mask.
    void ApplyResizeMask(const XPoint& delta);
    uint32 ResizeMask() const { return resizeMask_; }
    void SetResizeMask(uint32 mask) { resizeMask_ = mask; }

    void ParentToLocalPoint(XPoint& p) const;
    void ParentToLocalRect(XRect& r) const;
    void LocalToParentPoint(XPoint& p) const;
    void LocalToParentRect(XRect& r) const;
    void LocalToWindowPoint(XPoint& p) const;
    void LocalToWindowRect(XRect& r) const;
    void WindowToLocalPoint(XPoint& p, bool ownScroll) const;
    void WindowToLocalRect(XRect& r, bool ownScroll) const;
    // LocalToWindowPoint of (0, 0).
    XPoint WindowOrigin();

    // ---- attributes ----
    QString Label() const { return label_; }
    void SetLabelTranslated(const char* text);
    void SetLabelTranslated(const char* text, int arg);
    void SetDefaultFocus(bool on);
    bool IsDefaultFocus() const { return defaultFocus_; }
    bool HasTabFocus() const { return tabFocus_; }
    void* GuiStyle() const { return guiStyle_; }
    bool IgnoresStyle() const { return ignoreStyle_; }
    uint32 Flags() const { return flags_; }
    void SetFlags(uint32 flags) { flags_ = flags; }
    XColor ForeColor() const { return foreColor_; }
    XColor BackColor() const { return backColor_; }
    XColor TextColor() const { return textColor_; }
    void SetTextColor(const XColor& c) { textColor_ = c; }
    XColor ColorKey() const { return colorKey_; }
    void SetColorKey(const XColor& c) { colorKey_ = c; }
    uint8 Justification() const { return justify_; }
    void SetJustification(uint8 j) { justify_ = j; }
    uint8 PortJustification() const { return portJustify_; }
    bool IsTransparent() const { return transparent_; }
    void SetTransparent(bool on) { transparent_ = on; }
    bool IsAlphaBlended() const override { return alphaBlend_; }
    uint8 AlphaFactor() const override { return alphaFactor_; }
    XFont* Font() const { return font_; }
    int32 FontHeight() const;
    int32 HiddenCount() const { return hiddenCount_; }
    bool IsHidden() const { return hiddenCount_ > 0; }
    bool VisibleFlag() const { return visibleFlag_; }
    bool WasAttached() const { return attached_; }
    XPoint LastMouseDown() const { return lastMouseDown_; }
    void SetLastMouseDown(const XPoint& p) { lastMouseDown_ = p; }
    XQMenu* ContextMenu() const { return contextMenu_; }
    XMessage& ContextMenuMessage() { return contextMessage_; }
    XScrollBar* HorizontalScrollBar() const { return hScrollBar_; }
    XScrollBar* VerticalScrollBar() const { return vScrollBar_; }
    void SetScrollBars(XScrollBar* horizontal, XScrollBar* vertical) {
        hScrollBar_ = horizontal;
        vScrollBar_ = vertical;
    }
    // The scroll bars' side of the links, which the widget set installs with its first
    // scroll bar: a bar forgets a target (Dispose), and a bar shows the value of a target
    // scrolled by other means (ScrollBy).
    struct ScrollBarLinks {
        void (*removeTarget)(XScrollBar* bar, XView* target) = nullptr;
        void (*showValue)(XScrollBar* bar, int value) = nullptr;
    };
    static void SetScrollBarLinks(const ScrollBarLinks& links);

    // ---- show rule ----
    XParam* ShowParam() const { return showParam_; }
    XShowRule* ShowValues() const { return showValues_; }
    // Creates the show values when missing, empties them and sets only value.
    void AddShowValue(int value);
    // True without a show parameter or show values; else the bit at the parameter's value.
    bool ShowRuleHolds() const;

    // ---- regions and drawing ----
    void MarkRegionsDirty(bool recurse);
    bool RegionsDirty() const { return regionsDirty_; }
    XRegion* ClipRegion() const { return clipRegion_; }
    XRegion* VisibleRegion() const { return visibleRegion_; }
    XRegion* PaintRegion() const { return updateRegion_; }
    bool IsDrawing() const { return drawing_; }
    // The update region while painting, else the visible region; null when hidden.
    XRegion* CurrentRegion() const;
    // Not hidden, visible flag set, an update or visible region present.
    bool IsShowing() const;
    // InvalidateRect(Bounds(true)).
    void Invalidate();
    // Invalidate when showing.
    void Refresh();
    // Paints the view and its subtree where area (local coordinates) meets them.
    void UpdateRegion(XRegion& area);
    // The port takes the view's colours and font; the port justification the view's.
    void ApplyColorsToPort();
    // Hidden count becomes old -/+ 1, at least the parent's, at least 0; true when
    // "shown" flipped.
    bool ChangeHiddenCount(bool show);
    // Frees the three regions of the view and of all its descendants.
    void FreeRegions();

    // ---- ports ----
    XGraphicsPort* Port() const { return ports_.Current(); }
    // The port of the view and of all its descendants.
    void SetPort(XGraphicsPort* port);
    void PushPort(XGraphicsPort* port) override;
    XGraphicsPort* PopPort() override;
    void SetPortBackColor(XColor c);
    void PropagateActivation(bool active);

    // ---- drawing support (through the current port) ----
    void SetForeColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
    void SetBackColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
    void SetForeColor(const XColor& c) { foreColor_ = c; }
    void SetBackColor(const XColor& c) { backColor_ = c; }
    void SetPortForeColorRGBA(uint8 r, uint8 g, uint8 b, uint8 a = 255);
    void SetPortBackColorRGBA(uint8 r, uint8 g, uint8 b, uint8 a = 255);
    // Low byte red, then green, blue, alpha.
    void SetPortForeColor(uint32 packed);
    // The port takes the font when it differs; a font other than the view's becomes the
    // view's and FontChanged runs.
    void SetFont(XFont* font);
    void FillRect(const XRect& r);
    // r in the given colour; the port's fore colour is kept.
    void FillRectColor(const XRect& r, const XColor& colour);
    // Copies source of another port onto destination in the view's port.
    void CopyPortRect(XGraphicsPort* sourcePort, const XRect& source, const XRect& destination,
                      int rasterOp = kXRasterSrcCopy);
    // The current port's fore colour (black without a port).
    XColor PortForeColor() const;
    // r in the port's fore colour at the given opacity.
    void FillRectAlpha(const XRect& r, uint8 alpha);
    void DrawImage(QPixmap* picture, const XRect& destination, int rasterOp = kXRasterSrcCopy);
    void DrawImageRect(QPixmap* picture, const XRect& source, const XRect& destination, int rasterOp = kXRasterSrcCopy);
    void DrawLine(const XPoint& from, const XPoint& to, int width = 1);
    void DrawLineXY(int x1, int y1, int x2, int y2, int width = 1);
    // p is the top-left of the text line.
    void DrawText(const XPoint& p, const QString& text, int unused1 = 0, int unused2 = 0);
    void DrawTextInRect(const QString& text, const XRect& r, int unused1 = 0, int unused2 = 0, int unused3 = 0);
    void DrawArrow(int x, int y, int size, int direction);
    // A frame of the given width with gradient edges and a filled inside.
    void DrawBevel(const XRect& r, XColor inner, XColor outer, int width);
    // A classic raised or sunken frame (flags kFrame...).
    void DrawFrame3D(const XRect& r, uint32 flags);
    // 20 without a port.
    int TextWidth(const char* text);
    int TextWidthN(const char* text, int n);
    // r becomes the box of one line of text placed in r by the port justification.
    void TextBounds(const QString& text, XRect& r);

    // ---- XDrawTarget ----
    XGraphicsPort* CurrentPort() const override { return ports_.Current(); }
    XFont* DrawFont() const override { return font_; }
    XRegion* DrawClipRegion() override { return CurrentRegion(); }
    XPoint HostOrigin() const override;

    // ---- process-wide ----
    static int32 LiveViewCount();
    static XFont* DefaultFont();
    static void SetDefaultFont(XFont* font);
    static int32 DefaultJustification();
    static XColor DefaultForeColor();
    static XColor DefaultBackColor();
    static XColor DefaultTextColor();
    static void SetDefaultColors(const XColor& fore, const XColor& back, const XColor& text);
    // Back to the start: no font, left, black.
    static void ResetTemplateDefaults();
    // The parameter a template or message names under name (the index-th value): a non-null
    // pointer, else a non-empty path looked up with FindParam; null when neither finds one.
    static XParam* ParamAttribute(const XMessage& attrs, const char* name, int32 index = 0);

public slots:
    // Stores the label, calls Relabel and invalidates the view.
    void SetLabel(const QString& label);

signals:
    void focusChanged(XView* view, bool focused);

protected:
    // Resets every field to its default.
    void InitDefaults();
    // Window views: a window is the container of its own tree.
    void SetWindowContainer(IViewContainer* window) { window_ = window; }
    void SetAlphaBlend(bool on, uint8 factor) {
        alphaBlend_ = on;
        alphaFactor_ = factor;
    }

    // The host links its root views through their sibling links.
    friend class XQView;
    // The template reader gives a new view its container before configuring it.
    friend class XTemplateReader;

private:
    void ReadShowRule(const XMessage& attrs);
    void ApplyResizeToChildren(const XPoint& sizeDelta);
    void MarkParentAndInvalidateFrame();
    // Clears subtreeDirty_ here and above: a view of the subtree was updated or added.
    void SubtreeNoLongerDirty();
    // Keeps subtreeDirty_ true as the child is linked in only when the child's views are all dirty.
    void ChildJoins(XView* child);

    bool tabFocus_;
    XScrollBar* hScrollBar_;
    XScrollBar* vScrollBar_;
    uint32 flags_;
    uint32 resizeMask_;
    XColor foreColor_;
    XColor backColor_;
    XColor textColor_;
    XColor colorKey_;
    uint8 alphaFactor_;
    XRect frame_;
    uint8 justify_;
    bool touchable_;
    bool transparent_;
    bool alphaBlend_;
    bool swipeable_;
    bool defaultFocus_;
    XMessage contextMessage_;
    XFont* font_;
    XPoint lastMouseDown_;
    XQMenu* contextMenu_;
    XView* firstChild_;
    XView* lastChild_;
    XView* nextSibling_;
    XView* prevSibling_;
    XView* parent_;
    // The host whose list of root views holds this view through the sibling links, else null.
    XQView* rootHost_;
    XPoint scroll_;
    int32 hiddenCount_;
    XPortStack ports_;
    QString label_;
    XRegion* visibleRegion_;
    XRegion* clipRegion_;
    XRegion* updateRegion_;
    XPoint windowOrigin_;
    XParam* showParam_;
    XShowRule* showValues_;
    bool regionsDirty_;
    // Every view of the subtree has been marked dirty, and none updated or added since.
    bool subtreeDirty_;
    bool drawing_;
    bool visibleFlag_;
    uint8 portJustify_;
    bool attached_;
    IViewContainer* window_;
    void* guiStyle_;
    bool ignoreStyle_;
    bool disposing_;  // its children are being deleted with it
};
