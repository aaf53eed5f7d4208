// XTextEditView on JUCE (layout keyword "edittext"): the one-line text field.
//
// The editor is a control holding a clipping child (inset one pixel), which holds the edit
// box: a very wide view that keeps the text model (XEditText: one line, caret, selection,
// undo list), draws the text, the selection and the caret, and scrolls its content so that
// the caret stays inside the clipping child. The toolkit only delivers keys, presses and
// focus; the editing is the box's own.
//
// Editing runs from focus gain to focus loss. The box tells its owner at once (not queued)
// 20000012 when a change is finished (focus loss with a change made, a new press after a
// change, the keys that leave a selected time field) and 20000013 when the selection
// changes; every focus loss and every field step ends with 1004000 through the editor's
// invoker. Escape undoes the last step and drops the change; Return leaves the field.
//
// A field is the run of characters around the caret between ":" and "."; a selected numeric
// field steps with the arrow and page keys and, in a time field, by pressing its upper or
// lower half (repeating every 300 ms while held).
//
// Only one edit box has the caret at a time (the focused edit box). GUI thread only.
#pragma once

#include "core/XColor.h"
#include "models/XEditBoxBase.h"
#include "models/XEditController.h"
#include "models/XEditText.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "juce/views/XControl.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XScrolledView.h"

inline namespace juce_edition {

class XTextEditView;

// The edit box: the controller's editing (XEditController, XEditBoxBase) as a JUCE-edition
// view, which paints the text, the selection and the blinking caret and scrolls to the caret.
class XEditBox : public XScrolledView, public XEditBoxBase {
public:
    explicit XEditBox(XTextEditView* owner);
    ~XEditBox() override;

    // ---- view operations ----
    void Draw(XGraphicsPort* port) override;
    int32 CursorAt(const XPoint& p) override;
    bool KeyDown(int32 key, int32 modifiers) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    void FocusChanged(bool focused) override;
    void HandlePulse(int32 code) override;
    // A focused box taken out of its window stops being the window's focus view.
    void parentHierarchyChanged() override;

    // ---- text ----
    // The text as a framework (UTF-8) text.
    XString Text() const;
    // Inserts the framework text at the caret.
    using XEditController::InsertText;
    void InsertText(const char* text, bool record);

    // ---- geometry (box coordinates, scroll offset not applied) ----
    // The width of the first i characters ('*'s in a password box).
    int32 CharX(int32 i) const;
    // The character index at the box x (scroll offset not applied).
    int32 IndexAt(int32 x) const;
    XRect CaretRect() const;
    // The selection's rectangle ((x of its start, or 0) to x of its end + 2, full height).
    XRect SelectionRect() const;
    bool ScrollToCaret() override;

    // ---- flags of this edition's names ----
    bool IsModified() const { return IsCommitPending(); }
    void SetModified(bool on) { SetCommitPending(on); }

    XTextEditView* Owner() const;

    // ---- process-wide ----
    static XEditBox* FocusedBox();

private:
    // ---- the controller's hooks ----
    void TakeFocus() override { SetFocus(true); }
    void GiveUpFocus() override { SetFocus(false); }
    void ScrollHome() override { ScrollTo(0, 0); }
    void RepaintAll() override { InvalidateBounds(); }
    void RepaintCaret() override;
    void SelectionChanging(bool redraw) override;
    void SelectionChanged(bool redraw) override;
    bool CaretInField() const override { return true; }
    int32 ZoneAt(const XPoint& p) override { return CursorAt(p); }
    int32 IndexUnder(const XPoint& p) const override { return IndexAt(p.x - ScrollOffset().x); }
    bool DoubleClickPending() const override { return IsDoubleClickPending(); }
    void StartBoxPulse(int32 code, int32 periodMs) override { StartPulse(code, static_cast<uint32>(periodMs), false); }
    void StopBoxPulse(int32 code) override { StopPulse(code); }
    // The box becomes its root view's focus view, repainted whole.
    void FocusShown() override;

    // Repaints the box's area of the x range [from, to) (box coordinates).
    void RepaintSpan(int32 from, int32 to);
    void RepaintSelection();

    // The root view whose focus view the box became.
    juce::Component::SafePointer<XView> focusRoot_;
};

class XTextEditView : public XControl, public XPaintedView, public XEditOwner {
public:
    XTextEditView();
    ~XTextEditView() override;

    // ---- operations added by the editor ----
    // Whether a typed character may be inserted; true.
    virtual bool AcceptsChar(char c);
    // The box's field stepping.
    virtual void Step(bool up, int32 amount);
    // Sends 1004000 with "texteditview" through the invoker.
    virtual void NotifyEdited();
    // An empty text clears the box; another text, when it differs, replaces the box's text
    // (an undo step when record).
    virtual void SetText(const char* text, bool record);
    void SetText(const char* text) { SetText(text, true); }

    void GetText(XString& out) const;
    XString Text() const;
    void ClearText();
    void SelectAll();

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;
    void SizeChanged(int32 dw, int32 dh) override;
    bool KeyDown(int32 key, int32 modifiers) override;
    void SetFocus(bool on) override;
    void FocusChanged(bool focused) override;
    // Tab: the toolkit's focus moves to the next sibling (the previous one when backwards),
    // and so does the framework's focus view, which is where keys go.
    void FocusSibling(bool backwards) override;
    bool Click(const XPoint& p) override;

    // ---- handler ----
    void MessageReceived(XMessage* message) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- painter ----
    bool IsTransparent() const override { return XView::IsTransparent(); }
    bool IsDisabled() const override { return IsDisabledByParam(); }

    XEditBox* EditBox() const { return box_.getComponent(); }
    XView* ClippingChild() const { return clip_.getComponent(); }

private:
    // ---- what the edit box asks of its editor ----
    bool EditorDisabled() const override { return IsDisabledByParam(); }
    bool EditorAcceptsChar(char c) override { return AcceptsChar(c); }
    void EditorStep(bool up, int32 amount) override { Step(up, amount); }
    void EditorFinished() override { NotifyEdited(); }
    void EditorTab(bool backwards) override { FocusSibling(backwards); }

    // The inner views are the view tree's: whoever destroys the tree may delete them first.
    juce::Component::SafePointer<XView> clip_;
    juce::Component::SafePointer<XEditBox> box_;
};

}  // namespace juce_edition
