// Inkrail's MIDI link: devices, handler and sender, LCD SysEx decoders, surface link.
#pragma once

#include "link/LcdSysExDecoder.h"
#include "link/LcdTextTable.h"
#include "link/SurfaceLink.h"
#include "link/XMIDIDevice.h"
#include "link/XMIDIHandler.h"
