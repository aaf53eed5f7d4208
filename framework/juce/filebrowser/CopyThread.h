// CopyThread: copies or moves a file manager pane's rows into a folder on a thread of its
// own, telling a progress dialog (or any receiver) what it does through its broadcasters.
//
// The rows are read when the thread object is made, on the GUI thread: the thread works on
// their names and paths only, so the list may be relisted while it runs. The work waits
// 200 ms (the progress dialog is up by then), then takes the items in order: CurrentFile
// with the source path and Progress (item, items + 1) before each, then the copy or move;
// a file copied onto itself is skipped, an item that fails, is gone or is no file row ends
// the work with Failed. After the last item Progress (total, total) and Done.
//
// RequestStop asks it to end after the item it is working on (items done stay done); it then
// notifies neither Failed nor Done. Outcome tells how the work ended once IsFinished.
//
// Made, started and destroyed on the GUI thread; the broadcasters emit on the copy thread.
#pragma once

#include <atomic>
#include <vector>

#include "models/XFileRules.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "juce/base/XBroadcaster.h"
#include "juce/base/XThread.h"

class XObjectList;

inline namespace juce_edition {

class CopyThread : public XThread {
public:
    enum Outcome {
        kRunning,  // not ended yet (or not started)
        kDone,     // every item copied, moved or skipped
        kFailed,   // an item failed; the ones before it stay done
        kStopped,  // stopped on request before the last item
    };

    // rows: XFileRow items (others count as failures when reached); null: nothing to do.
    CopyThread(XObjectList* rows, const XString& destFolder, bool isMove);
    ~CopyThread() override;

    // Ends the work after the current item; at once while it has not started an item.
    void RequestStop() { fStop = true; }
    Outcome GetOutcome() const { return fOutcome.load(); }
    // The number of items the work has finished (copied, moved or skipped).
    int32 ItemsDone() const { return fItemsDone.load(); }

    XBroadcaster<> Failed;
    XBroadcaster<> Done;
    XBroadcaster<const char*> CurrentFile;
    XBroadcaster<int32, int32> Progress;
    XBroadcaster<int32, bool> Advance;
    XBroadcaster<> Reset;
    XBroadcaster<> Completed;

protected:
    void Init() override;
    void Run() override {}

private:
    bool fHasRows;
    // Each row's name and path; empty for a row that is no file row.
    std::vector<XCopySource> fItems;
    XString fDestFolder;
    bool fIsMove;
    std::atomic<bool> fStop{false};
    std::atomic<Outcome> fOutcome{kRunning};
    std::atomic<int32> fItemsDone{0};
};

}  // namespace juce_edition
