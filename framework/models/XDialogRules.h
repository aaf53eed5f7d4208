// XDialogRules: what the skinned dialogs of both toolkit editions share: their buttons'
// messages, their default templates, the refusal of a blank entry and where a dialog is
// placed on the screen.
#pragma once

#include "core/XMessageCodes.h"
#include "core/XRect.h"
#include "core/XTypes.h"

// The templates a dialog uses when it is given none.
constexpr const char* kXOKDialogTemplate = "Dialogs\\OKDialog.txt";
constexpr const char* kXOkCancelDialogTemplate = "Dialogs\\okcanceldialog.txt";
constexpr const char* kXTextEntryDialogTemplate = "Dialogs\\GetTextDialog.txt";

// The message box that refuses a blank entry.
constexpr const char* kXBlankEntryCaption = "Error";
constexpr const char* kXBlankEntryText = "The entry is blank.";
constexpr const char* kXBlankEntryButton = "OK";

namespace XDialogRules {

// name unless it is null or empty, else the fallback.
const char* TemplateOr(const char* name, const char* fallback);
// Whether the entry is refused as blank: it is empty and empty entries are not allowed.
bool IsBlankEntry(const char* text, bool allowEmpty);
// The dialog's frame centred on the owner's; when that does not lie wholly inside the
// owner's display area, centred on the area instead (XRect::CenterIn: never left of or
// above 0).
XRect CentredOnOwner(const XRect& dialog, const XRect& owner, const XRect& area);

}  // namespace XDialogRules
