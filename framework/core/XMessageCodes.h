// The framework's message and pulse codes, one name each, for the core, the models and
// both editions. A message code is the what of an XMessage; a pulse code names a handler's
// timed pulse and only has to be unique among the pulses of one handler, so several
// widgets share the small ones.
//
// Four-character codes read from left to right: XFourCC("pmsg") is 0x706D7367.
#pragma once

#include "core/XTypes.h"

// Four-character codes: the first character is the most significant byte.
constexpr int32 XFourCC(const char (&s)[5]) {
    return static_cast<int32>((uint32(uint8(s[0])) << 24) | (uint32(uint8(s[1])) << 16) | (uint32(uint8(s[2])) << 8) |
                              uint32(uint8(s[3])));
}

// ---- The core and the application.
constexpr int32 kXMsgParamChange = XFourCC("pmsg");  // "code", "userData"; source = parameter
constexpr int32 kXMsgQuit = 10000005;
// The window close request that templates name "X_CLOSE_REQUESTED": a close box sends it;
// a window closes on it, a view or a dialog hides.
constexpr int32 kXMsgCloseRequested = 10000006;
constexpr int32 kXMsgToggleFullScreen = 10000025;  // "X_TOGGLE_FULLSCREEN"
constexpr int32 kXMsgQuitRequest = 10000033;
constexpr int32 kXMsgEndLoop = 10000034;
constexpr int32 kXMsgCloseWindow = 10000045;  // "_window"
constexpr int32 kXMsgNoReply = 20000017;
constexpr int32 kXMsgRunCommand = 20000025;
// The message that removes a pulse on the looper's own thread.
constexpr int32 kXMsgRemovePulse = XFourCC("remT");
// Sent when a redo of -1 asks the undo listeners to refresh.
constexpr int32 kXMsgOperationsUpdate = XFourCC("ofup");
// Document requests ("docPath", and "docTypeName" for the last two) and their reply with
// the 32-bit "result".
constexpr int32 kXMsgDocumentOpen = 20000008;
constexpr int32 kXMsgDocumentNew = 20000009;
constexpr int32 kXMsgDocumentOpenUntitled = 20000010;
constexpr int32 kXMsgDocumentResult = 20000018;
// Joystick buttons: pressed and released, with "buttonIndex" (0 the first button).
constexpr int32 kXMsgJoystickDown = 1003005;
constexpr int32 kXMsgJoystickUp = 1003006;

// ---- Views and windows.
// A view's command to its window, which windows drop.
constexpr int32 kXMsgViewCommand = 10000027;
// Messages a window's handler takes (with kXMsgCloseRequested, which closes it too).
constexpr int32 kXMsgShowWindow = 10000043;
constexpr int32 kXMsgHideWindow = 10000044;
// Messages of the controls.
constexpr int32 kXMsgLabel = XFourCC("labl");      // "label"
constexpr int32 kXMsgSoftFocus = XFourCC("fpch");  // "pParam"
// The tap message of a text view with a parameter: "pWidget" (Qt) or "pView" (JUCE), "param".
constexpr int32 kXMsgTextViewTap = 1004006;
// The one-shot pulse that hides an auto-shown text view.
constexpr int32 kXPulseTextAutoShow = XFourCC("txAS");

// ---- The widget set.
// Messages of the dialogs' buttons.
constexpr int32 kXMsgDialogOK = 1500;
constexpr int32 kXMsgDialogCancel = 1501;
// Buttons: a held button's auto-repeat pulse; the blink timer's pulse and the message that
// pauses it.
constexpr int32 kXPulseButtonRepeat = 1001;
constexpr int32 kXPulseBlink = 10;
constexpr int32 kXMsgHaltBlinking = XFourCC("blnk");
// A held touch key's repeat pulse.
constexpr int32 kXPulseTouchRepeat = 4001;
// Posted to the application when a knob is tapped ("param", and the knob's root).
constexpr int32 kXMsgPotTapped = 1004005;
// The text editors: end of an edit ("texteditview"), field steps, the on-screen entry
// request ("pWidget" (Qt) or "pView" (JUCE), "textview", "isNumeric", "isInSpinner",
// "isTimeEdit", "param", "isDateSpinner"), commit and selection change (delivered to the
// owning editor), and the text to show ("text", "selectAll").
constexpr int32 kXMsgEditFinished = 1004000;
constexpr int32 kXMsgStepUp = 1004001;
constexpr int32 kXMsgStepDown = 1004002;
constexpr int32 kXMsgEntryRequest = 1004004;
constexpr int32 kXMsgEditCommit = 20000012;
constexpr int32 kXMsgEditSelection = 20000013;
constexpr int32 kXMsgSetEditText = XFourCC("text");
// Pulses of the edit box: the caret's blink and the held field step.
constexpr int32 kXPulseCaret = 10;
constexpr int32 kXPulseFieldStep = XFourCC("txID");
// The master time position that master time edits announce: "samplePos" (double).
constexpr int32 kXMsgMasterTimePosition = 1001506;
// The LCD grid: one character, a row, a text from a cell on, clear; the column count and
// the text width.
constexpr int32 kXMsgLCDChar = 1004007;
constexpr int32 kXMsgLCDRowText = 1004008;
constexpr int32 kXMsgLCDText = 1004009;
constexpr int32 kXMsgLCDClear = 1004010;
constexpr int32 kXMsgLCDCols = XFourCC("cols");
constexpr int32 kXMsgLCDTextWidth = XFourCC("texW");
// The brightening pulse of the grid's field 0 ('lit' in the low three bytes); field f uses
// kLCDLitPulse + f.
constexpr int32 kLCDLitPulse = XFourCC("\0lit");
// The lists: every selection change ("nFirstRow", "nLastRow") and a double click
// ("rowIndex", "column").
constexpr int32 kXMsgListSelection = 20000014;
constexpr int32 kXMsgListDoubleClick = 20000015;
// The message an entry of an on/off parameter's menu posts to its control: "value" (float).
constexpr int32 kXMsgPopupValue = XFourCC("pmvl");
// Scroll bars: the bitmap bar's auto-repeat, the image bar's check and repeat pulses.
constexpr int32 kXScrollBarRepeatPulse = 66;
constexpr int32 kXImageScrollCheckPulse = 100;
constexpr int32 kXImageScrollRepeatPulse = 101;
// The scroll pane's marquee pulse.
constexpr int32 kXScrollMarqueePulse = XFourCC("marq");
// The edit box's "select all, and take the focus when visible".
constexpr int32 kXMsgEditSelectAll = XFourCC("selA");

// ---- The file browser and the file manager.
constexpr int32 kXMsgBrowserUp = 13000;
constexpr int32 kXMsgBrowserNewFolder = 13001;
constexpr int32 kXMsgBrowserDelete = 13002;
constexpr int32 kXMsgBrowserCopyIn = 13003;  // "sourceBrowser" (pointer), "isMove" (bool)
constexpr int32 kXMsgExpandSourcePane = 12000;
constexpr int32 kXMsgExpandDestPane = 12001;
constexpr int32 kXMsgRestorePanes = 12002;

// ---- Measuring: the performance handler's pulse.
constexpr int32 kXPerfPulseCode = 10;
