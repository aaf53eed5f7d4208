// The machine root: one folder that plays the embedded machine (its drives, its registry,
// its virtual MIDI devices), much as a Wine prefix does.
#pragma once

#include <filesystem>

namespace platform {

// The machine root folder: $TARNHOLT_ROOT, else $XDG_DATA_HOME/tarnholt/machine, else
// ~/.local/share/tarnholt/machine. The variables are read on every call. The first call for
// a root creates it with drive C: ("drives/c") and the fixed folders of that drive.
std::filesystem::path MachineRoot();

// The host folder of drive C: ("<root>/drives/c").
std::filesystem::path SystemDriveFolder();

}  // namespace platform
