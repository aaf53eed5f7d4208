// XEditBoxBase: the edit box's owner, focus and pulses, shared by both editions.
#include "models/XEditBoxBase.h"

#include <strings.h>

#include "core/XApplication.h"
#include "core/XHandler.h"
#include "core/XMessage.h"
#include "core/XMessageCodes.h"
#include "core/XParam.h"
#include "core/XString.h"

XEditParamOutcome XApplyEditParamMessage(int32 what, XParam* param, bool disabledByParam,
                                         const std::function<std::string()>& text) {
    switch (what) {
        case kXMsgStepUp:
        case kXMsgStepDown:
            if (param) param->StepBy(what == kXMsgStepUp ? 1 : -1, true);
            return XEditParamOutcome::kDone;
        case kXMsgEditCommit:
            // Without a parameter, or while it is disabled, the commit counts as done and text is
            // not called, so the caller sees no refusal. kRefused means that the parameter did not
            // accept the text.
            if (!param || disabledByParam) return XEditParamOutcome::kDone;
            return param->SetFromTextApproved(text().c_str(), true) ? XEditParamOutcome::kDone
                                                                    : XEditParamOutcome::kRefused;
        default: return XEditParamOutcome::kOther;
    }
}

XEditBoxBase::XEditBoxBase(const XEditBoxEdition& edition, XEditOwner* owner, XHandler* ownerHandler)
    : XEditController(edition, owner, ownerHandler) {}

bool XEditParamText(int32 code, XParam* source, XParam* bound, bool shortText, XString& text) {
    if ((code != kXParamChanged && code != kXParamChangedApproved) || !source || source != bound) return false;
    // The application's translation comes first, and shortText matters only without an
    // application. A parameter whose Text is null leaves text as it was, though the answer is
    // still true.
    if (XApplication* app = GetApplication())
        app->Translate(text, source, static_cast<float>(source->Value()));
    else if (shortText)
        text = source->ShortText();
    else if (const char* t = source->Text())
        text = t;
    return true;
}

// ---- the editor's template and taps ----------------------------------------------------------

void XEditBoxBase::ConfigureHighlight(const XMessage& attrs, const XColor& editorFore, const XColor& editorBack) {
    // The defaults are the editor's own colours swapped, so highlighted text appears inverted
    // unless the template names other colours. Each colour is replaced on its own.
    XColor fore = editorBack;
    XColor back = editorFore;
    (void)attrs.FindColor("hiliteforecolor", &fore);  // a missing colour keeps the default
    (void)attrs.FindColor("hilitebackcolor", &back);
    SetHighlightColors(fore, back);
}

bool XEditBoxBase::ApplyStyleWord(const char* word) {
    if (!word) return false;
    // Case is ignored, and a word only switches its property on. False tells the caller that the
    // word is not one of the editor's.
    if (!strcasecmp(word, "numeric"))
        SetNumeric(true);
    else if (!strcasecmp(word, "readonly"))
        SetReadOnly(true);
    else if (!strcasecmp(word, "inspinner"))
        SetInSpinner(true);
    else if (!strcasecmp(word, "password"))
        SetPassword(true);
    else
        return false;
    return true;
}

XEntryRequest XEditBoxBase::EntryRequestFor(void* window, void* editor, XParam* param) const {
    // Only gathers the editor's present state into a request; nothing is opened or changed here.
    XEntryRequest r;
    r.windowField = Edition().entryWindowField;
    r.window = window;
    r.editor = editor;
    r.numeric = IsNumeric();
    r.inSpinner = IsInSpinner();
    r.timeField = IsTimeField();
    r.param = param;
    return r;
}

// ---- focus and pulses -------------------------------------------------------------------------

void XEditBoxBase::StartStepRepeat() {
    // Runs until StopStepRepeat or EndEditing; each pulse comes back through HandleBoxPulse, which
    // repeats the step.
    StartBoxPulse(kXPulseFieldStep, kXFieldStepPeriodMs);
}

void XEditBoxBase::StopStepRepeat() {
    StopBoxPulse(kXPulseFieldStep);
}

void XEditBoxBase::EndEditing() {
    if (IsFocused()) LoseFocus();
    // Stopped even though LoseFocus does the same, because LoseFocus is skipped when the editor
    // has no focus. After this neither pulse is left running.
    StopBoxPulse(kXPulseCaret);
    StopBoxPulse(kXPulseFieldStep);
}

void XEditBoxBase::FocusChange(bool focused) {
    if (focused) {
        StartBoxPulse(kXPulseCaret, kXCaretPeriodMs);
        FocusGained();
        FocusShown();
        return;
    }
    // A loss reported to an editor without focus is ignored, so FocusLost is not run for it.
    if (IsFocused()) LoseFocus();
}

void XEditBoxBase::LoseFocus() {
    // Only the caret's pulse ends with the focus; a running step repeat is left to StopStepRepeat
    // or EndEditing.
    StopBoxPulse(kXPulseCaret);
    FocusLost();
}

bool XEditBoxBase::HandleBoxPulse(int32 code) {
    if (code == kXPulseCaret) {
        // The caret is repainted only when BlinkCaret asks for it, but the pulse counts as handled
        // either way.
        if (BlinkCaret()) RepaintCaret();
        return true;
    }
    if (code == kXPulseFieldStep) {
        RepeatStep();
        return true;
    }
    // Any other code is left to the caller.
    return false;
}
