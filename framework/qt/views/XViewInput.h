// Input state shared by the host widgets and the views.
//
// While a host delivers a double click as a second press, IsDoubleClickPending answers true;
// widgets read it in MouseDown. The host also records the button code of the mouse press in
// progress (0 when none).
//
// Views read the mouse and the modifier keys through the framework's input state
// (core/XInputState.h); InstallQtInputSource makes the toolkit its source. The hosts install
// it on their first input event unless a source is installed already.
#pragma once

#include "core/XTypes.h"

bool IsDoubleClickPending();
void SetDoubleClickPending(bool pending);
// 1 left, 2 right, 4 middle, 0 when no press is in progress.
int32 PressedButton();
void SetPressedButton(int32 button);

// Makes Qt the source of the mouse position, the mouse buttons and the modifier keys.
void InstallQtInputSource();
