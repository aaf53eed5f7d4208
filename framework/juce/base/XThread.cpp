#include "juce/base/XThread.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/Threads.h"

inline namespace juce_edition {

XThread::XThread(bool autoDelete, const char* name) : fAutoDelete(autoDelete) {
    // AddThreadRecord copies at most 127 characters of the name.
    fRecord = AddThreadRecord(name ? name : "", 0, 0);
}

XThread::~XThread() {
#ifndef NDEBUG
    // Here the subclass's parts are gone already: a thread still running (or not yet in
    // Init) would call into them, or call Init or Run with no subclass left to run them.
    if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id()) {
        std::fprintf(stderr, "XThread \"%s\": the most-derived destructor calls StopAndWait first\n",
                     fRecord ? fRecord->name : "");
        std::abort();
    }
#endif
    StopAndWait();
}

void XThread::StopAndWait() {
    fStopRequested = true;
    if (fThread.joinable()) {
        if (fThread.get_id() == std::this_thread::get_id())
            fThread.detach();  // deleting itself at the end of its work
        else
            fThread.join();
    }
}

bool XThread::Start(int32 level) {
    if (fStarted.exchange(true)) return false;
    RegisterMainThread();
    const int32 systemLevel = (level >= 0 && level <= 6) ? level : 2;
    if (fRecord) fRecord->level = systemLevel;
    // The new thread reports its id, then waits until Start has stored the thread and
    // the record is complete: an auto-delete object may be gone as soon as it goes on.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        uint32 id = 0;
        bool haveId = false;
        bool go = false;
    };
    auto gate = std::make_shared<Gate>();
    try {
        fThread = std::thread([this, gate, systemLevel] {
            platform::SetCurrentThreadName(fRecord ? fRecord->name : "");
            platform::SetCurrentThreadLevel(systemLevel);
            {
                std::unique_lock<std::mutex> hold(gate->mutex);
                gate->id = platform::CurrentThreadId();
                gate->haveId = true;
                gate->cv.notify_all();
                gate->cv.wait(hold, [&gate] { return gate->go; });
            }
            Main();
        });
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> hold(gate->mutex);
    gate->cv.wait(hold, [&gate] { return gate->haveId; });
    if (fRecord) fRecord->threadId = gate->id;
    gate->go = true;
    gate->cv.notify_all();
    return true;
}

void XThread::Main() {
    Init();
    Run();
    fStopRequested = false;
    fFinished = true;
    if (fAutoDelete) delete this;
}

}  // namespace juce_edition
