// XTextEditView: the single-line text field.
//
// The editor is a framed control holding a clipping child, which holds the edit box: a very
// wide view that keeps one line of text, a caret, a selection and an undo list, and scrolls
// itself so that the caret stays inside the clipping child. The editor can be bound to a
// parameter: it shows the parameter's text and a committed edit sets the parameter from the
// text.
//
// Editing runs from focus gain to focus loss. A commit (20000012, delivered straight to the
// editor) happens when the focus goes while a change is pending, on Enter, on a new click
// while a change is pending, or when a time field is left with the arrow keys; Escape drops
// the pending change before leaving. Every focus loss ends with EditFinished (1004000
// through the control's invoker).
//
// Stepping: a field is the run of characters around the caret between the separators ":"
// and "."; a selected numeric field steps up and down with the arrow keys (Page keys by 10)
// and, in time mode, by pressing its upper or lower half (repeating while held).
//
// Only one edit box shows a caret at a time (the focused edit box). GUI thread only.
#pragma once

#include <QString>

#include "core/XColor.h"
#include "models/XEditBoxBase.h"
#include "models/XEditController.h"
#include "models/XEditText.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "qt/views/XControl.h"

class XTextEditView;

// The edit box: the controller's editing (XEditController, XEditBoxBase) as a Qt-edition
// view, which draws the text, the selection and the blinking caret and scrolls to the caret.
class XEditBox : public XView, public XEditBoxBase {
public:
    explicit XEditBox(XTextEditView* owner);
    ~XEditBox() override;

    // ---- view operations ----
    void Dispose() override;
    // The host hands presses only to enabled views; the box takes them itself.
    bool IsEnabled() override { return true; }
    int CursorAt(const XPoint& p) override;
    void Attached() override;
    void Draw() override;
    void FrameChanged(const XPoint& delta) override;
    bool KeyDown(int key, int* modifiers) override;
    void SetFocus(bool focus) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    void FocusChanged(bool focused) override;
    void HandlePulse(int32 code) override;

    // ---- text ----
    QString Text() const;
    using XEditController::InsertText;
    void Insert(const QString& text, bool recordUndo);

    // ---- geometry (content coordinates) ----
    // The pixel width of the first i characters (asterisks in a password box).
    int32 CharX(int32 i) const;
    // The position under the content x.
    int32 IndexAt(int32 x) const;
    XRect CaretRect() const;
    XRect SelectionRect() const;
    bool ScrollToCaret() override;

    // ---- flags of this edition's names ----
    bool IsTimeMode() const { return IsTimeField(); }
    void SetTimeMode(bool on) { SetTimeField(on); }
    void SetHackTabFocus(bool on) { hackTabFocus_ = on; }

    XTextEditView* Owner() const;

    // ---- process-wide ----
    static XEditBox* FocusedBox();

private:
    // ---- the controller's hooks ----
    void TakeFocus() override { SetFocus(true); }
    void GiveUpFocus() override { SetFocus(false); }
    void ScrollHome() override { ScrollTo(0, 0); }
    void RepaintAll() override { Invalidate(); }
    void RepaintCaret() override;
    void SelectionChanging(bool redraw) override;
    void SelectionChanged(bool redraw) override;
    bool CaretInField() const override;
    int32 ZoneAt(const XPoint& p) override { return CursorAt(p); }
    int32 IndexUnder(const XPoint& p) const override { return IndexAt(p.x); }
    bool DoubleClickPending() const override;
    void StartBoxPulse(int32 code, int32 periodMs) override { StartPulse(code, periodMs, false); }
    void StopBoxPulse(int32 code) override { StopPulse(code); }
    void FocusShown() override { RepaintCaret(); }

    QString DisplayText() const;

    bool hackTabFocus_ = false;
};

class XTextEditView : public XControl, public XEditOwner {
    Q_OBJECT

public:
    XTextEditView();
    ~XTextEditView() override;

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    void FrameChanged(const XPoint& delta) override;
    bool KeyDown(int key, int* modifiers) override;
    void SetFocus(bool focus) override;
    void FocusChanged(bool focused) override;
    XView* Click(const XPoint& p) override;

    // ---- handler ----
    void MessageReceived(XMessage* message) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- operations added by the editor, in slot order ----
    // Whether a typed character may be inserted; true.
    virtual bool AcceptChar(char c);
    virtual void StepField(bool up, int amount);
    // Sends 1004000 with "texteditview" through the invoker.
    virtual void EditFinished();

    // The text in Latin-1.
    void GetText(XString& out) const;
    QString Text() const;
    void ClearText();
    void SelectAll();

    XEditBox* EditBox() const { return box_; }
    XView* ClippingChild() const { return clip_; }
    bool HasFrame() const { return frame_; }
    bool HasSimpleFrame() const { return simpleFrame_; }

public slots:
    void SetText(const QString& text) { SetText(text, true); }
    virtual void SetText(QString text, bool recordUndo);

private:
    // ---- what the edit box asks of its editor ----
    bool EditorDisabled() const override { return IsDisabledByParam(); }
    bool EditorAcceptsChar(char c) override { return AcceptChar(c); }
    void EditorStep(bool up, int32 amount) override { StepField(up, amount); }
    void EditorFinished() override { EditFinished(); }
    void EditorTab(bool backwards) override { TabFocus(!backwards); }

    bool frame_ = true;
    bool simpleFrame_ = false;
    XView* clip_ = nullptr;
    XEditBox* box_ = nullptr;
};
