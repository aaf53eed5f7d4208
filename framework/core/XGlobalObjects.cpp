// The core's process-wide objects, made in order before main.
#include "core/XGlobalObjects.h"

#include "core/XCommand.h"
#include "core/XLog.h"
#include "core/XPerfMonitor.h"
#include "core/XPort.h"
#include "core/XPropertyProvider.h"
#include "core/XThreads.h"
#include "core/XUndo.h"
#include "core/XValueFormat.h"

void BuildCoreGlobalObjects() {
    static bool built = false;
    if (built) return;
    built = true;
    GetSystemFolder();          // the system folder text (with the log's state)
    ThreadTable();              // the thread table
    FindCommand("");            // the commands by name
    FindCommandByShortcut("");  // the commands by shortcut text
    PortCount(0);               // the port registry and its lock
    CountPerfMonitors();        // the registered performance monitors
    PerformanceHandler();       // the handler "Performance Handler"
    UndoHistoryLock();          // the undo history lock
    CountRegisteredObjects();   // the registered objects
    TypeCodeName(0);            // the operation type names
    FindPropertyProvider("");   // the property providers and their lock
    FrontRearPanText(0.0);      // the pan text
}

namespace {
// Before main, ahead of the other initialisers of the program.
struct CoreGlobalObjects {
    CoreGlobalObjects() { BuildCoreGlobalObjects(); }
};
__attribute__((init_priority(1000))) CoreGlobalObjects gCoreGlobalObjects;
}  // namespace
