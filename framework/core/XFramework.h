// The two framework-wide steps that bracket a program's life, and the process-wide table of
// named objects that the stop releases.
#pragma once

#include "core/XTypes.h"

// Registers the built-in commands ("quit" and the undo commands), then opens the framework
// log "log.txt" in the current folder (truncated, with its banner) and makes it current.
// An edition may start otherwise (XCoreEdition).
void StartFramework();
// Once per process (later calls do nothing): deletes every named object, deletes every
// message port and closes the framework log; or, once, the edition's stop.
void StopFramework();
// Whether StopFramework has run.
bool IsFrameworkStopped();

// Threads: StartFramework and StopFramework on the main thread; the named-object table from any thread (it is locked).
// An object that the named-object table may own.
class XNamedObject {
public:
    virtual ~XNamedObject() = default;
};

// Enters object under name; the table owns it from then on. False (object not taken) when
// the name is empty, taken or the entry cannot be made.
bool AddNamedObject(const char* name, XNamedObject* object);
XNamedObject* FindNamedObject(const char* name);
int32 CountNamedObjects();
// Deletes every object of the table and empties it.
void DeleteNamedObjects();
