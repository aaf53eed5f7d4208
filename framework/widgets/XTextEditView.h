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
#include "core/XEditText.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "qt/XControl.h"

class XTextEditView;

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
    QString Text() const;
    const XEditText& Model() const { return model_; }
    int32 Length() const { return model_.Length(); }
    XEditPos Caret() const { return model_.Caret(); }
    XEditPos SelectionAnchor() const { return model_.Anchor(); }
    XEditPos SelectionEnd() const { return model_.End(); }
    bool HasSelection() const { return model_.HasSelection(); }
    // The ordered selection.
    XEditPos SelectionStart() const { return model_.SelectionStart(); }
    XEditPos SelectionStop() const { return model_.SelectionStop(); }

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
    void FieldAroundCaret(int32& start, int32& end) const { model_.FieldAroundCaret(start, end); }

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

    int32 UndoCount() const { return model_.UndoCount(); }
    int32 UndoCost() const { return model_.UndoCost(); }

    // Ends editing as a focus loss does, when this box is the focused edit box.
    void EndEditing();

    // ---- process-wide ----
    static XEditBox* FocusedBox();
    static bool CaretVisible();

private:
    bool OwnerDisabled() const;
    // Deletes the selection, else the character after (before) the caret; marks a change.
    void DeleteAdjacent(bool forward);
    void CollapseAt(XEditPos p);
    void DeliverToOwner(int32 what);
    void InvalidateCaret();
    QString DisplayText() const;
    void LoseFocus();

    XTextEditView* owner_;
    // Insertion records keep their text in this edition.
    XEditText model_{true};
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
