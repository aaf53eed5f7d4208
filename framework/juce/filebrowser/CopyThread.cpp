/*
 * Carries out one copy or move job on a thread of its own. The constructor turns the rows into
 * plain names and paths, and Init works through them and reports by broadcasts. The stop flag,
 * outcome and item count are atomic because the two threads share them.
 */
#include "juce/filebrowser/CopyThread.h"

#include <chrono>
#include <thread>

#include "models/XBrowserRules.h"

inline namespace juce_edition {

namespace {
constexpr auto kStartDelay = std::chrono::milliseconds(200);
}

CopyThread::CopyThread(XObjectList* rows, const XString& destFolder, bool isMove)
    : XThread(false, "CopyThread"), fHasRows(rows != nullptr), fDestFolder(destFolder), fIsMove(isMove) {
    if (rows) fItems = XCopySourcesOf(*rows);
}

CopyThread::~CopyThread() {
    StopAndWait();
}

void CopyThread::Init() {
    if (!fHasRows) return;
    // The stop request is looked at in short steps, so a dialog closed at once ends it soon.
    const auto wakeAt = std::chrono::steady_clock::now() + kStartDelay;
    while (!fStop && std::chrono::steady_clock::now() < wakeAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // One more than the items, so the bar is full only at the end: 4 items report 1/5 to 4/5 and
    // then 5/5.
    const int32 total = int32(fItems.size()) + 1;
    int32 item = 0;
    bool failed = false;
    XItemsCopier copier(fDestFolder, fIsMove);
    for (const XCopySource& source : fItems) {
        if (fStop) {
            fOutcome = kStopped;
            return;
        }
        ++item;
        // A row that is no file row has neither name nor path.
        if (source.path.IsEmpty() || source.name.IsEmpty() || !XIsReachableName(source.name)) {
            failed = true;
            break;
        }
        CurrentFile.Emit(source.path.CStr());
        Progress.Emit(item, total);
        try {
            const XItemsCopier::Step step = copier.CopyItem(source);
            failed = step == XItemsCopier::kFailed || step == XItemsCopier::kMissing;
        } catch (...) {
            // An exception is held here and counts as a failed item, so it ends the job with
            // Failed.
            failed = true;
        }
        if (failed) break;
        ++fItemsDone;
    }
    if (failed) {
        fOutcome = kFailed;
        Failed.Emit();
        return;
    }
    Progress.Emit(total, total);
    Done.Emit();
    fOutcome = kDone;
}

}  // namespace juce_edition
