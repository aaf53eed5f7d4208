// XQPopupWindow on JUCE: the framework's top-level window.
//
// A view shown as a borderless native window that draws its own frame through the
// look-and-feel (DrawWindowFrame) and can be dragged by its background. The layout
// language's "style" words set its switches; "centeronparent" centres it on the
// application's main window, "savewindowpos" (with a name) lets the application keep its
// position, "noframe" leaves the frame undrawn and "backmost" keeps it from staying above
// other windows. Escape closes it; 10000006 and 10000044 hide it, 10000043 shows it again.
//
// Every window is in the top-level window list (juce/XTopLevelWindow.h) from its
// construction to its destruction. A window owns the views in it: destroying the window
// destroys its own child views and every view its templates made at any depth, last to
// first (a widget's inner views stay the widget's). GUI thread only.
#pragma once

#include "models/XWindowSwitches.h"
#include "juce/views/XTopLevelWindow.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XQPopupWindow : public XView, public XTopLevelWindow {
public:
    // The layout keyword's window: no owner.
    XQPopupWindow();
    // owner and windowFlags are accepted for the dialogs' sake and not used.
    XQPopupWindow(XView* owner, int32 windowFlags);
    ~XQPopupWindow() override;

    // ---- own virtual operations ----
    // "XQPopupWindow"; a window class answering "XQMainWindow" is not kept on top.
    virtual const char* WindowClassName() const { return "XQPopupWindow"; }
    // Hides the window, then lets the GUI application save its position.
    virtual void Close();
    // Sets the frame, recomputes the drag area and marks the window positions changed.
    void SetWindowFrame(const XRect& rect) override;
    // Close; true. Dialogs answer otherwise.
    virtual bool HandleEscape();
    // False.
    virtual bool HandleReturn();
    // Sets the frame as a view does (nothing marked).
    virtual void SetWindowRect(const XRect& rect);
    XRect WindowRect() override;
    virtual bool IsPopupWindow() const { return true; }

    // Opens the native window and shows it: attached to the looper, at least 10 x 10 (an
    // empty frame opens at 0,0-10,10), kept on top unless backmost, on the desktop without
    // a title bar or task-bar entry, its saved position restored. Opening an open window
    // shows it.
    void Open();

    // ---- the view's operations ----
    // Open.
    void Attach() override;
    // The view's configuration, then the style words and the centring on the main window.
    void Configure(const XMessage& attrs) override;
    // Visible, and the drag area recomputed.
    void Show() override;
    // The native window's title follows the label, whatever the view's name (window lists
    // and a search for the window by its title see it).
    void LabelChanged() override;
    // The view's name, with the native title kept on the label.
    void setName(const juce::String& name) override;
    // The desktop style of the native window: no JUCE flag (no title bar, not on the task
    // bar).
    int32 WindowStyle() override { return DesktopStyle(); }
    static int32 DesktopStyle();
    bool IsCentred() override { return switches_.centerOnParent; }
    // The view's background, then the look-and-feel's window frame unless "noframe".
    void Draw(XGraphicsPort* port) override;
    // A new size repaints the whole window: its frame is drawn along its edges.
    void resized() override;
    // Escape: HandleEscape; Return: HandleReturn; other keys false.
    bool KeyDown(int32 key, int32 modifiers) override;
    // A left press inside the drag area of a movable window starts a drag.
    bool MouseDown(const XPoint& p, int32 button) override;
    // While dragging, moves the window by the pointer's movement.
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    // 10000006 and 10000044 close, 10000043 makes visible; the rest to the view.
    void MessageReceived(XMessage* message) override;
    // The system asked the window to close: Close, then 10000005 to the application.
    void userTriedToCloseWindow() override;

    // ---- top-level window ----
    XView& WindowView() override { return *this; }
    bool IsSizable() const override { return switches_.sizable; }
    bool SavesPosition() override;

    XWindowSwitches& Switches() { return switches_; }
    const XWindowSwitches& Switches() const { return switches_; }
    const XRect& DragArea() const { return dragArea_; }
    bool IsDragging() const { return dragging_; }

private:
    // Destroys the window's own child views and every view its templates made inside them,
    // last to first, without recursion.
    void DestroyViews();
    void UpdateDragArea();
    void ShowLabelAsTitle();

    XWindowSwitches switches_;
    XRect dragArea_{0, 0, 0, 0};
    bool dragging_ = false;
    XPoint lastPointer_{0, 0};
};

}  // namespace juce_edition
