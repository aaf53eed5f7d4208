// The surface simulator: its frames, and the program itself answering over a real socket.
#include "SurfaceProtocol.h"

#include "platform/Midi.h"
#include "platform/MidiParser.h"

#include "SimProcess.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using surfacesim::Bytes;
namespace fs = std::filesystem;

// Checks the unit framing both ways: one short message against exact bytes, then a long one cut
// into small frames and put back together by hand, so that the splitter isn't judged by its own
// inverse.
TEST(SurfaceFrames, EscapeAndSplit) {
    // F0 41 7E 42 F7 as unit 1: every special byte escaped.
    const auto frames = surfacesim::WrapUnit(1, {0xF0, 0x41, 0x7E, 0x42, 0xF7});
    ASSERT_EQ(frames.size(), 1u);
    // Five message bytes become twelve: F0 4E 01 opens the frame and F7 ends it, while F0, 7E and
    // F7 in the payload turn into 7E 01, 7E 00 and 7E 02. The 41 and 42 pass unchanged.
    EXPECT_EQ(frames[0], (Bytes{0xF0, 0x4E, 0x01, 0x7E, 0x01, 0x41, 0x7E, 0x00, 0x42, 0x7E, 0x02, 0xF7}));

    // A long message in small frames: no frame over the limit, no escape pair split, and the
    // payloads joined and unescaped give the message back.
    Bytes message = surfacesim::PanelText(0, 0, std::string(100, 'x'));
    const auto parts = surfacesim::WrapUnit(2, message, 16);
    // The message is 7 bytes of header, 100 of text and a closing F7; escaping its F0 and F7 makes
    // 110. A 16-byte frame has room for 12 after its four framing bytes, so at least ten frames
    // are needed.
    ASSERT_GT(parts.size(), 5u);
    Bytes joined;
    for (const Bytes& f : parts) {
        ASSERT_LE(f.size(), 16u);
        ASSERT_EQ(f[0], 0xF0);
        ASSERT_EQ(f[1], 0x4E);
        ASSERT_EQ(f[2], 2);
        ASSERT_EQ(f.back(), 0xF7);
        // Skips the three header bytes and stops before the closing F7, which belongs to the frame
        // and not to the message.
        for (size_t i = 3; i + 1 < f.size(); ++i) {
            if (f[i] == 0x7E) {
                // The code after 7E must come before the closing F7; otherwise that F7 would be
                // read as the code.
                ASSERT_LT(i + 2, f.size()) << "escape split across frames";
                const uint8 n = f[++i];
                joined.push_back(n == 0 ? 0x7E : n == 1 ? 0xF0 : 0xF7);
            } else {
                joined.push_back(f[i]);
            }
        }
    }
    EXPECT_EQ(joined, message);
}

TEST(SurfaceFrames, LcdMessages) {
    // The cell byte counts along rows of 56: row 1, column 2 gives 1 * 56 + 2 = 58.
    EXPECT_EQ(surfacesim::PanelText(1, 2, "AB"), (Bytes{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 58, 'A', 'B', 0xF7}));
    // Each group of four characters follows its number, 1 then 2. The space between the words is
    // not sent, and the short second group is filled up with spaces.
    EXPECT_EQ(surfacesim::ZoneText(5, "ABCD EF"),
              (Bytes{0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 1, 'A', 'B', 'C', 'D', 2, 'E', 'F', ' ', ' ', 0xF7}));
    // A control character becomes a space and a byte above 7F a question mark, since a data byte
    // inside SysEx must keep its high bit clear.
    EXPECT_EQ(surfacesim::PanelText(0, 0, "\x01\xC3"), (Bytes{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0, ' ', '?', 0xF7}));
    EXPECT_TRUE(surfacesim::IsModeQuery(Bytes{0xF0, 0, 0, 0, 0, 0xF7}.data(), 6));
    EXPECT_FALSE(surfacesim::IsModeQuery(Bytes{0xF0, 0, 0, 0, 1, 0xF7}.data(), 6));
}

// Collects whole SysEx messages.
class SysExCollector : public platform::MidiReceiver {
public:
    void MidiShortMessage(uint32, uint32) override {}
    // A message may arrive in several pieces; it joins the list, and wakes a waiter, only with its
    // last piece.
    void MidiSysExData(const uint8* data, size_t length, bool last, uint32) override {
        std::lock_guard<std::mutex> lock(mutex_);
        current_.insert(current_.end(), data, data + length);
        if (last) {
            messages_.push_back(current_);
            current_.clear();
            cv_.notify_all();
        }
    }
    // Counts all messages since construction, as none are removed, and returns false if fewer than
    // n have come after 30 seconds.
    bool WaitForCount(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return messages_.size() >= n; });
    }
    // Returns a copy, so the caller can search it without the lock while more messages arrive.
    std::vector<Bytes> Messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    Bytes current_;
    std::vector<Bytes> messages_;
};

using th::test::SimProcess;
using th::test::WaitForFile;

TEST(SurfaceSim, AnswersTheModeQueryAndPlaysTexts) {
    th::test::ScopedMachineRoot root;
    SimProcess sim(
        {"--root", root.Path().string(), "--mode", "5", "--interval", "0", "--text", "1:0:3:Hello", "--clear", "2"});
    ASSERT_TRUE(sim.Running());
    const fs::path socket = root.Path() / "midi" / "USB Audio Device [6]";
    ASSERT_TRUE(WaitForFile(socket));

    // Declared before the port that calls it, so that it outlives the port even when an assertion
    // leaves the test early.
    SysExCollector in;
    int32 error = 0;
    // The lower-case name must find the same port: names match without regard to case.
    auto input = platform::MidiPort::Open("usb audio device [6]", platform::MidiPort::Direction::kInput, &in, &error);
    ASSERT_TRUE(input) << platform::MidiErrorText(error);
    auto output =
        platform::MidiPort::Open("USB Audio Device [6]", platform::MidiPort::Direction::kOutput, nullptr, &error);
    ASSERT_TRUE(output) << platform::MidiErrorText(error);

    const Bytes query{0xF0, 0x00, 0x00, 0x00, 0x00, 0xF7};
    ASSERT_EQ(output->Send(query.data(), query.size()), platform::kMidiNoError);
    // Three messages: the mode reply, the text and the clear.
    ASSERT_TRUE(in.WaitForCount(3));
    // Everything the device sends goes to every connection: the reply to the output's query
    // reaches the input too, and so do the texts.
    const auto frames = in.Messages();
    const Bytes text = surfacesim::WrapUnit(1, surfacesim::PanelText(0, 3, "Hello"))[0];
    const Bytes clear = surfacesim::WrapUnit(2, surfacesim::PanelClear())[0];
    // Only the reply has a fixed place, the first; the text and the clear may come in either
    // order.
    EXPECT_EQ(frames[0], surfacesim::ModeReply(5));
    EXPECT_NE(std::find(frames.begin(), frames.end(), text), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), clear), frames.end());

    // A second program connection asking again gets the reply as well.
    SysExCollector in2;
    auto both = platform::MidiPort::Open("USB Audio Device [6]", platform::MidiPort::Direction::kInput, &in2, &error);
    ASSERT_TRUE(both);
    // Sends on a port opened for input: such a connection carries bytes both ways.
    ASSERT_EQ(both->Send(query.data(), query.size()), platform::kMidiNoError);
    ASSERT_TRUE(in2.WaitForCount(1));
    EXPECT_EQ(in2.Messages().back(), surfacesim::ModeReply(5));

    both->Close();
    input->Close();
    output->Close();
    const int status = sim.Stop();
    // The exit code means something only after a normal exit, so that is checked first; death by a
    // signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(socket));
}

TEST(SurfaceSim, RejectsBadArguments) {
    th::test::ScopedMachineRoot root;
    // The text has the same unit:row:column:text form as the accepted 1:0:3:Hello, but names unit
    // 7; the program must end by itself with status 2.
    SimProcess sim({"--root", root.Path().string(), "--text", "7:0:0:x"});
    ASSERT_TRUE(sim.Running());
    const int status = sim.Wait();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
