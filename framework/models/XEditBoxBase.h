// XEditBoxBase: what the edit boxes of both toolkit editions share beyond the editing itself.
//
// The controller (XEditController) reports to the owning editor itself (XEditOwner) and asks
// its box for the pulses; this base runs the caret and field-step pulses through two hooks,
// and reads the editor's template and taps. Each edition's edit box derives from it and keeps
// the drawing, the scrolling and the toolkit's focus.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "core/XColor.h"
#include "core/XTypes.h"
#include "models/XEditController.h"
#include "models/XEditText.h"

class XHandler;
class XMessage;
class XParam;
class XString;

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
    XEditBoxBase(const XEditBoxEdition& edition, XEditOwner* owner, XHandler* ownerHandler);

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
    // The entry request a tap on the editor posts: the editor's window (the edition's window
    // field), the editor and its parameter with the box's numeric, spinner and time-field
    // flags. Window and Editor are the edition's types; the request carries them untyped.
    template <class Window, class Editor>
    XEntryRequest EntryRequest(Window* window, Editor* editor, XParam* param) const {
        static_assert(!std::is_void_v<Window> && !std::is_void_v<Editor>, "the window and editor keep their types");
        return EntryRequestFor(static_cast<void*>(window), static_cast<void*>(editor), param);
    }

protected:
    // The toolkit's focus change: a gained focus starts the caret pulse, makes this box the
    // focused one and then shows it (FocusShown); a lost one ends editing when this box is
    // the focused one.
    void FocusChange(bool focused);
    // The caret pulse (blinks the caret) and the field-step pulse (steps again); false for
    // any other code.
    bool HandleBoxPulse(int32 code);

    // ---- the controller's pulse hooks ----
    void StartStepRepeat() override;
    void StopStepRepeat() override;

    // ---- what the edition's box answers ----
    // Starts (repeating) and stops one of the box's pulses.
    virtual void StartBoxPulse(int32 code, int32 periodMs) = 0;
    virtual void StopBoxPulse(int32 code) = 0;
    // After a focus gain: repaints what shows the focus.
    virtual void FocusShown() = 0;

private:
    XEntryRequest EntryRequestFor(void* window, void* editor, XParam* param) const;
    void LoseFocus();
};
