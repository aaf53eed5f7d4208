/*
 * Starts and stops the framework once per process and keeps a mutex-guarded table of objects by
 * name. An edition's start or stop hook replaces the core's own steps entirely, so the named
 * objects are deleted here at shutdown only when no stop hook is set.
 */
#include "core/XFramework.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "core/XCommand.h"
#include "core/XDictionary.h"
#include "core/XEdition.h"
#include "core/XLog.h"
#include "core/XPort.h"
#include "core/XUndo.h"

namespace {

std::atomic<bool> gStopped{false};

struct NamedObjects {
    std::mutex lock;
    XStringDictionary table;
};

NamedObjects& Named() {
    // Allocated once and never deleted, so the table stays usable while static objects are
    // destroyed at exit.
    static NamedObjects* named = new NamedObjects;
    return *named;
}

}  // namespace

void StartFramework() {
    if (auto start = CoreEdition().startFramework) {
        start();
        return;
    }
    RegisterQuitCommand();
    OpenFrameworkLog();
}

void StopFramework() {
    // The exchange lets only the first caller through; the flag already reads true during
    // teardown.
    if (gStopped.exchange(true)) return;
    if (auto stop = CoreEdition().stopFramework) {
        stop();
        return;
    }
    DeleteNamedObjects();
    DeleteAllPorts();
    CloseFrameworkLog();
}

bool IsFrameworkStopped() {
    return gStopped.load();
}

bool AddNamedObject(const char* name, XNamedObject* object) {
    if (!name || !*name || !object) return false;
    NamedObjects& named = Named();
    std::lock_guard<std::mutex> hold(named.lock);
    // Lookup and insert share one lock, so two threads cannot both claim a name.
    if (named.table.Find(name)) return false;
    return named.table.Insert(name, object);
}

XNamedObject* FindNamedObject(const char* name) {
    if (!name || !*name) return nullptr;
    NamedObjects& named = Named();
    std::lock_guard<std::mutex> hold(named.lock);
    return static_cast<XNamedObject*>(named.table.Find(name));
}

int32 CountNamedObjects() {
    NamedObjects& named = Named();
    std::lock_guard<std::mutex> hold(named.lock);
    return named.table.Count();
}

void DeleteNamedObjects() {
    NamedObjects& named = Named();
    std::vector<XNamedObject*> objects;
    {
        std::lock_guard<std::mutex> hold(named.lock);
        for (XDictNode* n = named.table.FirstNode(); n; n = named.table.NextNode(n))
            objects.push_back(static_cast<XNamedObject*>(XDictionary::NodeValue(n)));
        named.table.MakeEmpty();
    }
    // Deleted after the lock is released, since a destructor calling FindNamedObject would
    // otherwise block on the non-recursive mutex.
    for (XNamedObject* object : objects) delete object;
}
