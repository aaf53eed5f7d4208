// The platform layer: every service the framework takes from the operating system.
#pragma once

#include "platform/MachineRoot.h"
#include "platform/Midi.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Threads.h"
#include "platform/Time.h"
