// XThread: work that runs on a thread of its own. A subclass supplies Init and Run, which
// run one after the other on the new thread; the object is entered in the framework's
// thread table under its name, marks when its work has returned, and deletes itself
// afterwards when made with autoDelete. Destroying a running object from another thread
// asks it to stop and waits until its work is over.
//
// Every subclass calls StopAndWait first in its destructor: the base destructor runs after
// the subclass's parts are gone, too late to wait for a Run that uses them (debug builds
// stop there when the thread has not been joined). An object that owns broadcasters is not
// auto-deleting: broadcasters are destroyed on the GUI thread.
#pragma once

#include <atomic>
#include <thread>

#include "core/XSemaphore.h"
#include "core/XThreads.h"
#include "core/XTypes.h"

inline namespace juce_edition {

class XThread : public XCountedObject {
public:
    XThread(bool autoDelete, const char* name);
    // StopAndWait (which the subclass has called already).
    ~XThread() override;
    XThread(const XThread&) = delete;
    XThread& operator=(const XThread&) = delete;

    // Starts the thread at a framework priority level (0 to 6). The calling thread is
    // registered as "Main" when no thread is yet. False when the thread cannot be made
    // (the record's id stays 0) or it was started before.
    bool Start(int32 level);

    // Sets the stop request and waits until the work has returned (nothing to wait for
    // on the thread itself or when it was never started). The subclass's destructor calls
    // it first, so that the work never runs on a half-destroyed object.
    void StopAndWait();

    bool IsFinished() const { return fFinished.load(); }
    bool StopRequested() const { return fStopRequested.load(); }
    bool AutoDelete() const { return fAutoDelete; }
    // The record in the thread table (name, level, thread id); it outlives the object.
    const XThreadRecord* Record() const { return fRecord; }

protected:
    virtual void Init() = 0;
    virtual void Run() = 0;

private:
    void Main();

    std::thread fThread;
    const bool fAutoDelete;
    std::atomic<bool> fFinished{false};
    std::atomic<bool> fStopRequested{false};
    std::atomic<bool> fStarted{false};
    XThreadRecord* fRecord = nullptr;
};

}  // namespace juce_edition
