// XEditBoxBase: what the edit boxes of both toolkit editions share beyond the editing itself.
//
// The controller (XEditController) asks its box for the owning editor's operations and for
// the pulses; this base answers them once: it reports to the editor through XEditOwner and
// the editor's handler (messages are delivered at once, not queued), and runs the caret and
// field-step pulses through two hooks. Each edition's edit box derives from it and keeps
// the drawing, the scrolling and the toolkit's focus.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "core/XColor.h"
#include "models/XEditController.h"
#include "models/XEditText.h"
#include "core/XTypes.h"

class XHandler;
class XMessage;
class XParam;
class XString;

// The editor that owns an edit box (each edition's text field): what the box asks of it.
class XEditOwner {
public:
    // The editor's disable rule holds.
    virtual bool EditorDisabled() const = 0;
    // Whether a typed character may be inserted.
    virtual bool EditorAcceptsChar(char c) = 0;
    // The editor's field stepping.
    virtual void EditorStep(bool up, int32 amount) = 0;
    // Editing ended (after every focus loss and field step).
    virtual void EditorFinished() = 0;
    // Tab: the focus moves on (back when backwards).
    virtual void EditorTab(bool backwards) = 0;

protected:
    ~XEditOwner() = default;
};

// What became of a box's message on its editor's parameter (XApplyEditParamMessage).
enum class XEditParamOutcome {
    kOther,    // not a step or commit message: the editor handles it itself
    kDone,     // stepped, committed, or nothing to do (no parameter, a disabled editor)
    kRefused,  // the parameter refused the committed text and kept its value
};

// The editor's handling of its box's step and commit messages on the editor's parameter
// (param may be null): kXMsgStepUp and kXMsgStepDown step it by one, announced;
// kXMsgEditCommit, unless the editor is disabled by a parameter, sets it from the box's
// text (text() is asked only then), announced.
XEditParamOutcome XApplyEditParamMessage(int32 what, XParam* param, bool disabledByParam,
                                         const std::function<std::string()>& text);

// The editor's handling of a parameter report: whether code is a change (kXParamChanged or
// kXParamChangedApproved) of its bound parameter (source is bound); text is then what the
// editor shows: the application's translation of the value or, without an application, the
// parameter's short text (shortText) or its text.
bool XEditParamText(int32 code, XParam* source, XParam* bound, bool shortText, XString& text);

class XEditBoxBase : public XEditController {
public:
    // The owner and its handler are the same editor; either may be null (a box alone).
    XEditBoxBase(const XEditRules& rules, XEditOwner* owner, XHandler* ownerHandler);

    XEditOwner* EditOwner() const { return owner_; }
    // The box stops reporting to its editor (the editor goes away first).
    void ForgetOwner();

    // Ends editing as a focus loss does, when this box is the focused edit box, and stops
    // the pulses.
    void EndEditing();

    static bool CaretVisible() { return CaretShown(); }

    // ---- the editor's template and taps ----
    // The highlight colours of the attributes "hiliteforecolor" and "hilitebackcolor"; a
    // missing one is the editor's back colour (fore) or its fore colour (back).
    void ConfigureHighlight(const XMessage& attrs, const XColor& editorFore, const XColor& editorBack);
    // The box's style words "numeric", "readonly", "inspinner" and "password" (any case) set
    // its flag; answers whether word was one of them.
    bool ApplyStyleWord(const char* word);
    // The entry request a tap on the editor posts: the editor's window, the editor and its
    // parameter with the box's numeric, spinner and time-field flags.
    XEntryRequest EntryRequest(void* window, void* editor, XParam* param) const;

protected:
    // The toolkit's focus change: a gained focus starts the caret pulse, makes this box the
    // focused one and then shows it (FocusShown); a lost one ends editing when this box is
    // the focused one.
    void FocusChange(bool focused);
    // The caret pulse (blinks the caret) and the field-step pulse (steps again); false for
    // any other code.
    bool HandleBoxPulse(int32 code);

    // ---- the controller's hooks, answered through the owner ----
    bool OwnerDisabled() const override;
    bool OwnerAcceptsChar(char c) override;
    void OwnerStep(bool up, int32 amount) override;
    void OwnerEditFinished() override;
    void OwnerTabFocus(bool backwards) override;
    void Tell(int32 what) override;
    void StartStepRepeat() override;
    void StopStepRepeat() override;

    // ---- what the edition's box answers ----
    // Starts (repeating) and stops one of the box's pulses.
    virtual void StartBoxPulse(int32 code, int32 periodMs) = 0;
    virtual void StopBoxPulse(int32 code) = 0;
    // After a focus gain: repaints what shows the focus.
    virtual void FocusShown() = 0;

private:
    void LoseFocus();

    XEditOwner* owner_;
    XHandler* ownerHandler_;
};
