#include "juce/views/XQPopupWindow.h"

#include <cstring>
#include <vector>

#include "core/XKeyCodes.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XLookAndFeel.h"

inline namespace juce_edition {

namespace {

// What the look-and-feel reads of the window it frames.
class FramedWindow : public XPaintedView {
public:
    explicit FramedWindow(const XView& view) : view_(view) {}
    bool IsTransparent() const override { return view_.IsTransparent(); }
    XString Label() const override { return view_.Label(); }
    XColor TextColor() const override { return view_.TextColor(); }

private:
    const XView& view_;
};

}  // namespace

XQPopupWindow::XQPopupWindow() : XQPopupWindow(nullptr, 0) {}

XQPopupWindow::XQPopupWindow(XView*, int32) {
    // Every window can be dragged by its background.
    switches_.movable = true;
    AddTopLevelWindow(this);
}

XQPopupWindow::~XQPopupWindow() {
    RemoveTopLevelWindow(this);
    if (XGuiApp* app = GetGuiApp())
        if (app->MainWindow() == this) app->SetShortcutWindow(nullptr);
    DestroyViews();
}

void XQPopupWindow::DestroyViews() {
    // The windows its templates declared first (each with its own views); those that views
    // of the tree keep go with those views.
    for (XView* window : KeptWindows()) delete window;
    // The window's views in tree order (a parent before its children), found without
    // recursion: its own children and every view a template made below them. A widget's
    // inner views are passed through, not taken: the widget destroys them.
    std::vector<juce::Component::SafePointer<juce::Component>> views;
    std::vector<juce::Component*> todo;
    for (int i = getNumChildComponents(); --i >= 0;) todo.push_back(getChildComponent(i));
    while (!todo.empty()) {
        juce::Component* c = todo.back();
        todo.pop_back();
        const auto* view = dynamic_cast<const XView*>(c);
        if (c->getParentComponent() == this || (view && view->MadeByTemplate())) views.emplace_back(c);
        for (int i = c->getNumChildComponents(); --i >= 0;) todo.push_back(c->getChildComponent(i));
    }
    // Last to first: each view's taken children have gone before it, so no view is deleted
    // with views of the tree still inside it, and each leaves its parent as its last child.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        juce::Component* c = it->getComponent();
        if (!c) continue;  // a widget deleted it with itself
        if (juce::Component* parent = c->getParentComponent()) {
            auto* parentView = dynamic_cast<XView*>(parent);
            auto* view = dynamic_cast<XView*>(c);
            if (parentView && view) {
                // The base's removal, not a widget's own: a scroll content refitting
                // itself after each of its children would cost the square of their number.
                parentView->XView::RemoveChild(view);
            } else {
                const int last = parent->getNumChildComponents() - 1;
                parent->removeChildComponent(
                    parent->getChildComponent(last) == c ? last : parent->getIndexOfChildComponent(c));
            }
        }
        delete c;
    }
}

// ---- opening, showing, closing ----------------------------------------------------------------

void XQPopupWindow::Attach() {
    Open();
}

int32 XQPopupWindow::DesktopStyle() {
    // Neither juce::ComponentPeer::windowHasTitleBar nor windowAppearsOnTaskbar: the window
    // draws its own frame and stays off the task bar.
    return 0;
}

void XQPopupWindow::Open() {
    XView::Attach();
    const XRect frame = Frame();
    if (frame.Width() < 2 || frame.Height() < 2) SetWindowFrame(XRect(0, 0, 10, 10));
    int32 width = getWidth(), height = getHeight();
    if (CutToWindowSize(width, height)) {
        setSize(width, height);
        UpdateDragArea();
    }
    if (std::strcmp(WindowClassName(), "XQMainWindow") != 0 && !switches_.backmost) setAlwaysOnTop(true);
    if (!isOnDesktop()) addToDesktop(WindowStyle());
    ShowLabelAsTitle();
    if (dragArea_.Width() == 0 || dragArea_.Height() == 0) UpdateDragArea();
    if (XGuiApp* app = GetGuiApp()) app->RestoreWindowPosition(this);
    Show();
}

void XQPopupWindow::Show() {
    XView::Show();
    UpdateDragArea();
}

void XQPopupWindow::Close() {
    Hide();
    if (XGuiApp* app = GetGuiApp()) app->SaveWindowPosition(this);
}

bool XQPopupWindow::HandleEscape() {
    Close();
    return true;
}

bool XQPopupWindow::HandleReturn() {
    return false;
}

void XQPopupWindow::userTriedToCloseWindow() {
    Close();
    if (XApplication* app = GetApplication()) {
        XMessage quit(kXMsgQuit);
        if (app->PostMessage(&quit) != kXOk) LogPrintf("XQPopupWindow: the quit message could not be posted");
    }
}

void XQPopupWindow::LabelChanged() {
    XView::LabelChanged();
    ShowLabelAsTitle();
}

void XQPopupWindow::setName(const juce::String& name) {
    XView::setName(name);
    // JUCE retitles the native window with its component's name: the label stays the title.
    ShowLabelAsTitle();
}

void XQPopupWindow::ShowLabelAsTitle() {
    const XString label = Label();
    if (label.IsEmpty()) return;
    if (juce::ComponentPeer* peer = getPeer()) peer->setTitle(ToJuceText(label.CStr()));
}

// ---- frame ------------------------------------------------------------------------------------

void XQPopupWindow::SetWindowFrame(const XRect& rect) {
    SetFrame(rect);
    UpdateDragArea();
    if (XGuiApp* app = GetGuiApp()) app->SetWindowPositionsChanged();
}

void XQPopupWindow::SetWindowRect(const XRect& rect) {
    SetFrame(rect);
}

XRect XQPopupWindow::WindowRect() {
    return Frame();
}

void XQPopupWindow::UpdateDragArea() {
    dragArea_ = Bounds(true);
}

bool XQPopupWindow::SavesPosition() {
    return XWindowPlacement::TakesPart(switches_, Name());
}

// ---- configuration ----------------------------------------------------------------------------

void XQPopupWindow::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    switches_.ApplyStyleFields(attrs);
    // "opacity" is read by the template and not applied.
    if (!switches_.centerOnParent) return;
    XGuiApp* app = GetGuiApp();
    XTopLevelWindow* main = app ? app->MainWindow() : nullptr;
    if (!main || main == this) return;
    XRect frame = Frame();
    XRect::CenterIn(frame, main->WindowRect());
    SetWindowFrame(frame);
}

// ---- painting ---------------------------------------------------------------------------------

void XQPopupWindow::Draw(XGraphicsPort* port) {
    XView::Draw(port);
    if (!port || !switches_.framed) return;
    if (XLookAndFeel* style = GuiStyle()) {
        FramedWindow painted(*this);
        style->DrawWindowFrame(&painted, Bounds(true), port);
    }
}

void XQPopupWindow::resized() {
    XView::resized();
    repaint();
}

// ---- input ------------------------------------------------------------------------------------

bool XQPopupWindow::KeyDown(int32 key, int32) {
    switch (key & 0xFF) {
        case kXKeyEscape: return HandleEscape();
        case kXKeyReturn: return HandleReturn();
        default: return false;
    }
}

bool XQPopupWindow::MouseDown(const XPoint& p, int32 button) {
    if (button == 1 && switches_.movable && dragArea_.Contains(p.x, p.y)) {
        lastPointer_ = p;
        LocalToScreenPoint(lastPointer_);
        dragging_ = true;
        return true;
    }
    return XView::MouseDown(p, button);
}

bool XQPopupWindow::MouseMoved(const XPoint& p, int32 button) {
    if (!dragging_) return XView::MouseMoved(p, button);
    XPoint pointer = p;
    LocalToScreenPoint(pointer);
    if (pointer.x == lastPointer_.x && pointer.y == lastPointer_.y) return true;
    const int32 dx = pointer.x - lastPointer_.x;
    const int32 dy = pointer.y - lastPointer_.y;
    lastPointer_ = pointer;
    MoveBy(dx, dy);
    InvalidateBounds();
    return true;
}

bool XQPopupWindow::MouseUp(const XPoint& p, int32 button) {
    if (!dragging_) return XView::MouseUp(p, button);
    dragging_ = false;
    return true;
}

// ---- messages ---------------------------------------------------------------------------------

void XQPopupWindow::MessageReceived(XMessage* message) {
    if (message) {
        switch (message->What()) {
            case kXMsgCloseRequested:
            case kXMsgHideWindow: Close(); return;
            case kXMsgShowWindow: Show(); return;
            default: break;
        }
    }
    XView::MessageReceived(message);
}

}  // namespace juce_edition
