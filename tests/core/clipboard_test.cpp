// The named clipboard: shared contents per slot name, locking across handles and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/XClipboard.h"
#include "core/XMessage.h"

TEST(Clipboard, CopyInOneHandlePasteInAnother) {
    {
        // This handle is destroyed before the paste, so the contents must belong to the slot name
        // and not to the handle.
        XClipboard copy;
        ASSERT_EQ(copy.LockSlot(), 1);
        // Clears first, so fields from an earlier copy do not mix with the new ones.
        copy.Clear();
        copy.Data()->AddString("text/plain", "hello");
        copy.Unlock();
    }
    XClipboard paste;
    EXPECT_STREQ(paste.SlotName(), "GLOBAL");
    paste.Lock();
    ASSERT_NE(paste.Data(), nullptr);
    EXPECT_STREQ(paste.Data()->GetString("text/plain"), "hello");
    paste.Unlock();

    XClipboard other("scratch");
    other.Lock();
    // A missing field reads as an empty string, not as null.
    EXPECT_STREQ(other.Data()->GetString("text/plain"), "");  // slots are separate
    other.Unlock();
}

TEST(Clipboard, DataOnlyWhileLocked) {
    XClipboard board("data-scope");
    EXPECT_EQ(board.Data(), nullptr);
    EXPECT_FALSE(board.IsLocked());
    board.Lock();
    EXPECT_NE(board.Data(), nullptr);
    EXPECT_TRUE(board.IsLocked());
    board.Unlock();
    EXPECT_EQ(board.Data(), nullptr);
    board.Unlock();  // an unlock without a lock gives nothing back and does no harm
}

TEST(Clipboard, ClearEmptiesTheSlot) {
    XClipboard a("clear");
    a.Lock();
    a.Data()->AddInt32("n", 1);
    a.Clear();
    EXPECT_EQ(a.Data()->CountFields(), 0);
    a.Unlock();
}

TEST(Clipboard, NestedLockNeedsTwoUnlocksBeforeAnotherThreadGetsIn) {
    XClipboard owner("nested");
    owner.Lock();
    owner.Lock();
    std::atomic<bool> entered{false};
    // The thread uses a handle of its own on the same slot, so its Lock waits until the owner has
    // given back both locks.
    std::thread other([&] {
        XClipboard second("nested");
        second.Lock();
        entered = true;
        second.Data()->AddString("text/plain", "from thread");
        second.Unlock();
    });
    owner.Unlock();
    // Gives the thread time to get in if one unlock were enough. A slow thread cannot make the
    // check below fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered.load());  // still held once
    owner.Unlock();
    // Joining first guarantees that the thread has written its text before the slot is read.
    other.join();
    EXPECT_TRUE(entered.load());
    XClipboard check("nested");
    check.Lock();
    EXPECT_STREQ(check.Data()->GetString("text/plain"), "from thread");
    check.Unlock();
}
