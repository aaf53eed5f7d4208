// The widget set's entries in the control registry: its layout keywords and the widget
// class "XQFill".
//
// A program that builds views from templates calls InstallWidgetControls once before the
// GUI module starts (or after: the entries are then made at once).
#pragma once

// Enters every keyword of the widget set and the widget class "XQFill".
void RegisterWidgetControls();
// Adds RegisterWidgetControls to the control registry's registrars and makes the text
// editor the text-entry dialog's field.
void InstallWidgetControls();
// The text-entry dialog reads, sets and selects its field through the text editor.
void InstallDialogTextField();
