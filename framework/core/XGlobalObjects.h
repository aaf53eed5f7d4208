// The framework's process-wide objects are built before main, in one fixed order, and the
// ones that are destroyed at exit go in the reverse order.
//
// Every such object is made on its first use, so the order is that of the first uses:
// BuildCoreGlobalObjects makes the core's in that order, and it runs once before main in
// every program that links it (the views' BuildViewGlobalObjects continues with theirs).
// Registries that other objects may still use while the globals are destroyed (the command
// tables, the port registry, the parameter directory, the looper list) live until the
// process ends; every other object is destroyed in the reverse order of its construction.
#pragma once

// Makes the core's process-wide objects, in order; later calls change nothing.
void BuildCoreGlobalObjects();
