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

#include <deque>

#include "core/XColor.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "qt/XControl.h"

class XTextEditView;

// Messages of the text editor.
constexpr int32 kXMsgEditFinished = 1004000;  // "texteditview"
constexpr int32 kXMsgStepUp = 1004001;
constexpr int32 kXMsgStepDown = 1004002;
// The on-screen entry request: "pWidget", "textview", "isNumeric", "isInSpinner",
// "isTimeEdit", "param", "isDateSpinner".
constexpr int32 kXMsgEntryRequest = 1004004;
constexpr int32 kXMsgEditCommit = 20000012;
constexpr int32 kXMsgEditSelection = 20000013;
constexpr int32 kXMsgSetEditText = 0x74657874;  // 'text': "text", "selectAll"

// Pulses of the edit box.
constexpr int32 kXPulseCaret = 10;
constexpr int32 kXPulseFieldStep = 0x74784944;  // 'txID'
constexpr int kXCaretPeriodMs = 400;
constexpr int kXFieldStepPeriodMs = 300;

// Cursor ids of the stepping zones of a selected time field.
constexpr int kXCursorStepUp = 23;
constexpr int kXCursorStepDown = 22;

// A text position: the character index and the line (always 0).
struct XEditPos {
    int32 x = 0;
    int32 y = 0;
    XEditPos() = default;
    XEditPos(int32 index, int32 line = 0) : x(index), y(line) {}
    bool operator==(const XEditPos& o) const { return x == o.x && y == o.y; }
    bool operator!=(const XEditPos& o) const { return !(*this == o); }
    bool operator<(const XEditPos& o) const { return y != o.y ? y < o.y : x < o.x; }
};

// One undoable change.
struct XEditRecord {
    enum : int32 { kInsertion = 0, kDeletion = 1 };
    int32 kind = kInsertion;
    XEditPos start;
    XEditPos end;
    QString text;
};

// The cost budget of the undo list and the extra cost of every record.
constexpr int32 kXUndoBudget = 10000;
constexpr int32 kXUndoRecordCost = 36;

class XEditBox : public XView {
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

    // ---- text model ----
    const QString& Text() const { return text_; }
    int32 Length() const { return static_cast<int32>(text_.size()); }
    XEditPos Caret() const { return caret_; }
    XEditPos SelectionAnchor() const { return anchor_; }
    XEditPos SelectionEnd() const { return end_; }
    bool HasSelection() const { return anchor_ != end_; }
    // The ordered selection.
    XEditPos SelectionStart() const { return anchor_ < end_ ? anchor_ : end_; }
    XEditPos SelectionStop() const { return anchor_ < end_ ? end_ : anchor_; }

    // ---- editing ----
    void Insert(const QString& text, bool recordUndo);
    void DeleteRange(XEditPos a, XEditPos b, bool recordUndo);
    void DeleteForward();
    void DeleteBackward();
    void Clear();
    void SetSelection(XEditPos a, XEditPos b, bool redraw);
    void SelectAll();
    void MoveCaret(int n);
    void Undo();
    void StepField(bool up, int amount);
    // The field around the caret: [start, end).
    void FieldAroundCaret(int32& start, int32& end) const;

    // ---- geometry (content coordinates) ----
    // The pixel width of the first i characters (asterisks in a password box).
    int32 CharX(int32 i) const;
    // The position under the content x.
    int32 PositionAt(int32 x) const;
    XRect CaretRect() const;
    XRect SelectionRect() const;
    void ScrollToCaret();

    // ---- flags ----
    bool IsPassword() const { return password_; }
    void SetPassword(bool on) { password_ = on; }
    bool IsReadOnly() const { return readonly_; }
    void SetReadOnly(bool on) { readonly_ = on; }
    bool IsNumeric() const { return numeric_; }
    void SetNumeric(bool on) { numeric_ = on; }
    bool IsInSpinner() const { return inSpinner_; }
    void SetInSpinner(bool on) { inSpinner_ = on; }
    bool IsTimeMode() const { return timeMode_; }
    void SetTimeMode(bool on) { timeMode_ = on; }
    bool IsCommitPending() const { return pendingCommit_; }
    void SetCommitPending(bool on) { pendingCommit_ = on; }
    bool IsStepping() const { return stepping_; }
    void SetHackTabFocus(bool on) { hackTabFocus_ = on; }

    XColor HighlightForeColor() const { return hiliteFore_; }
    XColor HighlightBackColor() const { return hiliteBack_; }
    void SetHighlightColors(const XColor& fore, const XColor& back) {
        hiliteFore_ = fore;
        hiliteBack_ = back;
    }

    XTextEditView* Owner() const { return owner_; }
    void ForgetOwner() { owner_ = nullptr; }

    int32 UndoCount() const { return static_cast<int32>(undo_.size()); }
    int32 UndoCost() const { return undoCost_; }

    // Ends editing as a focus loss does, when this box is the focused edit box.
    void EndEditing();

    // ---- process-wide ----
    static XEditBox* FocusedBox();
    static bool CaretVisible();

private:
    bool OwnerDisabled() const;
    void AddUndo(int32 kind, XEditPos start, XEditPos end, const QString& text);
    void CollapseAt(XEditPos p);
    void DeliverToOwner(int32 what);
    void InvalidateCaret();
    QString DisplayText() const;
    void LoseFocus();

    XTextEditView* owner_;
    QString text_;
    XEditPos caret_;
    XEditPos anchor_;
    XEditPos end_;
    bool password_ = false;
    bool readonly_ = false;
    bool numeric_ = false;
    bool inSpinner_ = false;
    bool timeMode_ = false;
    bool pendingCommit_ = false;
    bool mouseDown_ = false;
    bool stepping_ = false;
    bool stepUp_ = false;
    bool hackTabFocus_ = false;
    XColor hiliteFore_ = XColor(0, 0, 0, 255);
    XColor hiliteBack_ = XColor(0, 0, 0, 255);
    std::deque<XEditRecord> undo_;  // newest first
    int32 undoCost_ = 0;
    XEditPos dragAnchor_;
};

class XTextEditView : public XControl {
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
    bool frame_ = true;
    bool simpleFrame_ = false;
    XView* clip_ = nullptr;
    XEditBox* box_ = nullptr;
};
