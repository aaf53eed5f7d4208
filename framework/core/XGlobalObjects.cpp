// The core's process-wide objects, made in order before main and destroyed in the reverse
// order at exit.
#include "core/XGlobalObjects.h"

#include <atomic>
#include <cstdlib>

#include "core/XCommand.h"
#include "core/XLog.h"
#include "core/XParam.h"
#include "core/XPerfMonitor.h"
#include "core/XPort.h"
#include "core/XPropertyProvider.h"
#include "core/XThreads.h"
#include "core/XUndo.h"
#include "core/XValueFormat.h"

namespace {

// The registered destructions, a stack run from the top by one exit handler per entry.
// Plain static storage: usable before any constructor and after every destructor.
struct ExitEntry {
    const char* name;
    void (*destroy)(void*);
    void* object;
};
constexpr int kMaxExitEntries = 256;
ExitEntry gExitEntries[kMaxExitEntries];
int gExitCount = 0;
std::atomic_flag gExitLock = ATOMIC_FLAG_INIT;
std::atomic<void (*)(const char*)> gExitHook{nullptr};

void LockEntries() {
    while (gExitLock.test_and_set(std::memory_order_acquire)) {}
}
void UnlockEntries() {
    gExitLock.clear(std::memory_order_release);
}

// The exit handlers run in the reverse order of their registration, one per entry, so the
// entry on top is the one this call was registered for.
void DestroyTopEntry() {
    LockEntries();
    if (gExitCount == 0) {
        UnlockEntries();
        return;
    }
    const ExitEntry entry = gExitEntries[--gExitCount];
    UnlockEntries();
    if (void (*hook)(const char*) = gExitHook.load()) hook(entry.name);
    entry.destroy(entry.object);
}

}  // namespace

void AtGlobalExit(const char* name, void (*destroy)(void*), void* object) {
    if (!destroy || !object) return;
    LockEntries();
    if (gExitCount == kMaxExitEntries) {
        // No room: the object stays until the process ends.
        UnlockEntries();
        return;
    }
    gExitEntries[gExitCount++] = ExitEntry{name ? name : "", destroy, object};
    UnlockEntries();
    if (std::atexit(&DestroyTopEntry) != 0) {
        LockEntries();
        --gExitCount;
        UnlockEntries();
    }
}

void SetGlobalExitHook(void (*hook)(const char* name)) {
    gExitHook.store(hook);
}

void BuildCoreGlobalObjects() {
    static bool built = false;
    if (built) return;
    built = true;
    GetSystemFolder();           // the system folder text (with the log's state)
    ThreadTable();               // the thread table
    FindCommand("-");            // the commands by name
    FindCommandByShortcut("-");  // the commands by shortcut text
    PortCount(0);                // the port registry and its lock
    FindParam("%s", "-");        // the parameter directory (kept until the process ends)
    CountPerfMonitors();         // the registered performance monitors and objects
    PerformanceHandler();        // the handler "Performance Handler"
    UndoHistoryLock();           // the undo history lock
    FindPropertyProvider("-");   // the property providers and their lock
    FrontRearPanText(0.0);       // the pan text
}

namespace {
// Before main, ahead of the other initialisers of the program.
struct CoreGlobalObjects {
    CoreGlobalObjects() { BuildCoreGlobalObjects(); }
};
__attribute__((init_priority(1000))) CoreGlobalObjects gCoreGlobalObjects;
}  // namespace
