// The framework's process-wide objects are built before main, in one fixed order, and
// destroyed at exit in the reverse order.
//
// Every such object is made on its first use, and registers its own destruction at that
// moment (NewGlobalObject). BuildCoreGlobalObjects makes the core's in their order; it runs
// once before main, ahead of the program's other static objects, in every program that
// links one of them (the views' BuildViewGlobalObjects continues with theirs). At exit the
// C++ run-time destroys static objects and runs exit handlers in the reverse order of their
// registration, so an object made later (a program's own static command, a view monitor, a
// registry made on first use) is gone before the registries it uses, and the registries go
// in the reverse order of their construction.
//
// A few objects are kept until the process ends (each says why where it is made): the log's
// state, the port registry and the looper list, which a thread that would not stop at exit
// may still use while the static objects are destroyed; the parameter directory and its
// observer lock, through which the parameters that belong to nobody stay reachable; the
// font registry, whose fonts live as long as the process; and the shared storage pools.
#pragma once

#include <utility>

// Makes the core's process-wide objects, in order; later calls change nothing.
void BuildCoreGlobalObjects();

// Registers the destruction of a process-wide object right after it is built: at exit,
// destroy(object) runs in turn with the other static objects and exit handlers (after
// everything registered later, before everything registered earlier). name is told to
// the exit hook; it must be a literal or live as long.
void AtGlobalExit(const char* name, void (*destroy)(void*), void* object);

// A process-wide object of type T built from args, destroyed at exit as AtGlobalExit says.
template <class T, class... Args>
T* NewGlobalObject(const char* name, Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    AtGlobalExit(
        name, [](void* p) { delete static_cast<T*>(p); }, object);
    return object;
}

// Told the name of each registered object right before it is destroyed at exit (for
// tests; null for none). The hook must not use the framework's objects.
void SetGlobalExitHook(void (*hook)(const char* name));
