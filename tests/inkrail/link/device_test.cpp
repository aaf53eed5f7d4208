// The MIDI device layer end to end over a virtual device served inside the test.
#include "link/XMIDIDevice.h"
#include "link/XMIDIHandler.h"

#include "platform/MidiServer.h"

#include "TestRoot.h"
#include "WaitSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

using th::test::WaitUntil;

// A client that records what the device hands it.
class RecordingHandler : public XMIDIHandler {
public:
    // The event is recorded before the base class splits it into its separate calls. The inner
    // block releases the lock first, so the base class runs without it.
    int32 HandleMidiEvent(uint8 status, uint8 channel, uint8 data1, uint8 data2, uint32 timestamp) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back({status, channel, data1, data2});
        }
        return XMIDIHandler::HandleMidiEvent(status, channel, data1, data2, timestamp);
    }
    // The message is recorded before the throw, so SysExCount() also counts the ones whose
    // handling failed. The lock guard releases the mutex while the exception unwinds.
    bool HandleSysEx(const uint8* data, uint32 length) override {
        std::lock_guard<std::mutex> lock(mutex);
        sysex.emplace_back(data, data + length);
        if (throwOnSysEx) throw std::runtime_error("client failure");
        return false;
    }
    void HandleLongError(const uint8* data, uint32 length, uint32) override {
        std::lock_guard<std::mutex> lock(mutex);
        longErrors.emplace_back(data, data + length);
    }
    // The counts are read under the lock because the tests poll them while the device may still be
    // adding entries.
    size_t SysExCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return sysex.size();
    }
    size_t EventCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }

    // Guards the three lists below. A test that reads a list directly while traffic may still
    // arrive has to hold it too.
    std::mutex mutex;
    std::vector<std::array<uint8, 4>> events;
    std::vector<Bytes> sysex;
    std::vector<Bytes> longErrors;
    // Set this before the device is opened, so that it does not change while messages are coming
    // in.
    bool throwOnSysEx = false;
};

class MidiDeviceLayer : public ::testing::Test {
protected:
    // The server has to exist before a test opens a device, since Open() looks the device up by
    // its name. Bytes the program sends are gathered in received_ under the mutex.
    void SetUp() override {
        server_ = platform::MidiDeviceServer::Create(
            "USB Audio Device [6]",
            [this](int, const uint8* data, size_t n) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.insert(received_.end(), data, data + n);
            },
            [this](int, bool) { connections_++; });
        ASSERT_TRUE(server_);
    }

    // Sends bytes from the device once the program's connection is in place.
    void DeviceSends(const Bytes& bytes) {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // and fails again at its own wait.
        ASSERT_TRUE(WaitUntil([&] { return server_->ConnectionCount() >= 1; }));
        server_->Send(bytes.data(), bytes.size());
    }

    // Hands out a copy, so the caller can compare it without holding the lock while more bytes
    // come in.
    Bytes Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

    // Declared before the server, so it is set up first and torn down after the server is gone.
    th::test::ScopedMachineRoot root_;
    std::unique_ptr<platform::MidiDeviceServer> server_;
    std::mutex mutex_;
    Bytes received_;
    std::atomic<int> connections_{0};
};

TEST_F(MidiDeviceLayer, InputOpenCountsAndStates) {
    XMIDIInDevice in(0, "usb audio device [6]");  // found without regard to case
    EXPECT_EQ(in.State(), XMIDIInDevice::kClosed);
    EXPECT_EQ(in.Close(), kXOk);  // closing a closed device is fine
    ASSERT_EQ(in.Open(), kXOk);
    // A second Open() on an open device succeeds and raises the count, so two Close() calls are
    // needed to end it.
    ASSERT_EQ(in.Open(), kXOk);
    EXPECT_EQ(in.OpenCount(), 2);
    in.Start();
    EXPECT_EQ(in.State(), XMIDIInDevice::kStarted);
    EXPECT_EQ(in.Close(), kXOk);
    EXPECT_EQ(in.State(), XMIDIInDevice::kStarted);  // still open once
    EXPECT_EQ(in.Close(), kXOk);
    EXPECT_EQ(in.State(), XMIDIInDevice::kClosed);  // the last close stops and closes

    // A failed Open() leaves the device closed and does not count as an open, so there is nothing
    // to close afterwards.
    XMIDIInDevice missing(1, "No Such Device");
    EXPECT_EQ(missing.Open(), kXErrFailed);
    EXPECT_EQ(missing.State(), XMIDIInDevice::kClosed);
    missing.Start();  // not open: nothing
    EXPECT_EQ(missing.State(), XMIDIInDevice::kClosed);
}

TEST_F(MidiDeviceLayer, ShortMessagesAndSysExReachTheClients) {
    XMIDIInDevice in(0, "USB Audio Device [6]");
    RecordingHandler client;
    in.AddClient(&client);
    ASSERT_EQ(in.Open(), kXOk);

    // Open but not started: SysEx is not handed on; short messages are.
    DeviceSends({0xF0, 0x01, 0x02, 0xF7, 0x93, 0x3C, 0x40});
    // The note on follows the SysEx in the same stream. Once it has arrived the SysEx has been
    // read as well, which is what gives the count of 0 below its meaning.
    ASSERT_TRUE(WaitUntil([&] { return client.EventCount() == 1; }));
    EXPECT_EQ(client.SysExCount(), 0u);

    in.Start();
    // 602 bytes in total: F0, 600 data bytes and F7. The mask keeps the data below 0x80, since a
    // byte with the top bit set would be a status byte and end the message.
    Bytes big{0xF0};
    for (int i = 0; i < 600; ++i) big.push_back(uint8(i & 0x7F));
    big.push_back(0xF7);
    Bytes traffic{0xF0, 0x4E, 0x00, 0x7F, 0x05, 0x00, 0x00, 0x00, 0xF7, 0xB2, 0x07, 0x64, 0xF8};
    traffic.insert(traffic.end(), big.begin(), big.end());
    DeviceSends(traffic);
    // Four pieces are expected: the short message gives one and the 602 bytes give three.
    ASSERT_TRUE(WaitUntil([&] { return client.SysExCount() == 4; }));
    {
        std::lock_guard<std::mutex> lock(client.mutex);
        EXPECT_EQ(client.sysex[0], (Bytes{0xF0, 0x4E, 0x00, 0x7F, 0x05, 0x00, 0x00, 0x00, 0xF7}));
        // A message longer than a buffer comes in pieces of at most 256 bytes.
        EXPECT_EQ(client.sysex[1].size(), 256u);
        EXPECT_EQ(client.sysex[2].size(), 256u);
        // 602 - 512 leaves 90 bytes for the last piece.
        EXPECT_EQ(client.sysex[3].size(), big.size() - 512);
        Bytes joined;
        for (int i = 1; i < 4; ++i) joined.insert(joined.end(), client.sysex[i].begin(), client.sysex[i].end());
        EXPECT_EQ(joined, big);
        // Channel messages arrive with the status reduced and the channel apart.
        ASSERT_EQ(client.events.size(), 3u);
        // 0x93 splits into status 0x90 and channel 3. A system message such as 0xF8 keeps its
        // whole status and still carries its low four bits, 8, as the channel.
        EXPECT_EQ(client.events[0], (std::array<uint8, 4>{0x90, 3, 0x3C, 0x40}));
        EXPECT_EQ(client.events[1], (std::array<uint8, 4>{0xB0, 2, 0x07, 0x64}));
        EXPECT_EQ(client.events[2], (std::array<uint8, 4>{0xF8, 8, 0, 0}));
    }

    // The three buffers circulate: many more messages than buffers all arrive.
    for (int i = 0; i < 20; ++i) DeviceSends({0xF0, 0x7D, uint8(i), 0xF7});
    // The 4 pieces from before plus these 20 messages. A buffer that did not go back to the device
    // after use would stop the count short of 24.
    ASSERT_TRUE(WaitUntil([&] { return client.SysExCount() == 24; }));

    // A message cut short by another status byte comes back as a long error.
    DeviceSends({0xF0, 0x7D, 0x01, 0x90, 0x3C, 0x00});
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(client.mutex);
        return client.longErrors.size() == 1;
    }));
    // Holds what had been gathered up to the interruption; the 0x90 that cut the message short is
    // not part of it.
    EXPECT_EQ(client.longErrors[0], (Bytes{0xF0, 0x7D, 0x01}));
    EXPECT_EQ(kXOk, in.Close());
}

TEST_F(MidiDeviceLayer, StopReturnsBuffersUnseenAndClientExceptionsAreCaught) {
    XMIDIInDevice in(0, "USB Audio Device [6]");
    RecordingHandler client;
    client.throwOnSysEx = true;
    in.AddClient(&client);
    ASSERT_EQ(in.Open(), kXOk);
    in.Start();
    // Every buffer is handed back even though the client throws each time.
    for (int i = 0; i < 6; ++i) DeviceSends({0xF0, 0x7D, uint8(i), 0xF7});
    // Six messages are twice the number of buffers. If a throwing client cost the device its
    // buffer, the count would stop at three.
    ASSERT_TRUE(WaitUntil([&] { return client.SysExCount() == 6; }));

    // Half a message, then Stop: the client never sees it.
    DeviceSends({0xF0, 0x7D, 0x55});
    DeviceSends({0x90, 0x01, 0x01});  // a marker that the half message has been read
    // Either sign will do: the note on itself, or the long error that its status byte causes for
    // the half message.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(client.mutex);
        return !client.events.empty() || !client.longErrors.empty();
    }));
    // Stop() takes back the buffers still waiting for input without handing them to the clients,
    // so the count below stays at 6. The device goes back to open, not to closed.
    in.Stop();
    EXPECT_EQ(in.State(), XMIDIInDevice::kOpen);
    EXPECT_EQ(client.SysExCount(), 6u);
    EXPECT_EQ(kXOk, in.Close());
}

TEST_F(MidiDeviceLayer, OutputSendsAndFreesRecords) {
    XMIDIOutDevice out(0, "USB AUDIO DEVICE [6]");
    // On a closed device a short message reports failure through its result, while a SysEx is
    // dropped without a sign.
    EXPECT_EQ(out.SendShortMsg(0x90, 1, 2), kXErrFailed);  // not open
    const Bytes query{0xF0, 0x00, 0x00, 0x00, 0x00, 0xF7};
    out.SendSysEx(query.data(), uint32(query.size()));  // not open: nothing
    ASSERT_EQ(out.Open(), kXOk);
    ASSERT_EQ(out.Open(), kXOk);
    EXPECT_EQ(out.Close(), kXOk);
    // Opened twice and closed once, so it stays open until the Close() at the end of the test.
    EXPECT_TRUE(out.IsOpen());

    out.SendSysEx(query.data(), uint32(query.size()));
    out.SendSysEx(query.data(), uint32(query.size()));
    EXPECT_EQ(out.SendShortMsg(0xC1, 0x05, 0x7F), kXOk);  // program change: two bytes
    // SysEx has its own call; a short message with status 0xF0 is refused and adds nothing to the
    // expected bytes.
    EXPECT_EQ(out.SendShortMsg(0xF0, 0, 0), kXErrFailed);
    // A sent SysEx keeps its record until the device has finished with it, so the count returning
    // to 0 shows that both records were freed.
    ASSERT_TRUE(WaitUntil([&] { return out.PendingRecords() == 0; }));
    Bytes expected = query;
    expected.insert(expected.end(), query.begin(), query.end());
    expected.insert(expected.end(), {0xC1, 0x05});
    // The wait accepts more bytes than expected, so that a surplus shows up in the comparison
    // after it instead of as a timeout.
    ASSERT_TRUE(WaitUntil([&] { return Received().size() >= expected.size(); }));
    EXPECT_EQ(Received(), expected);

    XMIDISender sender(&out);
    sender.NoteOff(0x12, 60, 99);  // channel masked, velocity never sent
    sender.PitchBend(1, 0x00, 0x40);
    // Channel 0x12 is cut to its low four bits, 2, which gives status 0x82, and the velocity 99
    // goes out as 0. The pitch bend sends its low byte before its high byte.
    expected.insert(expected.end(), {0x82, 60, 0, 0xE1, 0x00, 0x40});
    ASSERT_TRUE(WaitUntil([&] { return Received().size() >= expected.size(); }));
    EXPECT_EQ(Received(), expected);

    EXPECT_EQ(out.Close(), kXOk);
    EXPECT_FALSE(out.IsOpen());
}

TEST_F(MidiDeviceLayer, SysExWithoutBytesSaysSo) {
    XMIDIOutDevice out(0, "USB Audio Device [6]");
    ASSERT_EQ(out.Open(), kXOk);
    const uint8 byte = 0xF0;
    // The two halves of the check are tried apart: a null pointer with a length, and a valid
    // pointer with length 0.
    struct Case {
        const char* what;
        const uint8* data;
        uint32 length;
    } cases[] = {{"no data", nullptr, 4}, {"length 0", &byte, 0}};
    for (const Case& c : cases) {
        try {
            out.SendSysEx(c.data, c.length);
            // Without this a send that returned normally would pass the test unnoticed.
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const XMIDIOutException& e) {
            EXPECT_EQ(e.Error(), platform::kMidiErrNoData) << c.what;
            EXPECT_STREQ(e.what(), "There are no SysEx bytes to send.") << c.what;
        }
    }
    // The refused send must not close the device or change its open count, so one Close() is still
    // enough.
    EXPECT_TRUE(out.IsOpen());
    EXPECT_EQ(out.Close(), kXOk);
}

TEST_F(MidiDeviceLayer, DeviceGoingAwayIsReportedAsCatchableExceptions) {
    XMIDIOutDevice out(0, "USB Audio Device [6]");
    XMIDIInDevice in(0, "USB Audio Device [6]");
    ASSERT_EQ(out.Open(), kXOk);
    ASSERT_EQ(in.Open(), kXOk);
    server_->Close();
    const Bytes query{0xF0, 0x00, 0x00, 0x00, 0x00, 0xF7};
    // The first write after the close may still be taken by the socket; later ones fail.
    bool thrown = false;
    // The limit ends the test if no send ever fails; thrown then stays false and the check after
    // the loop reports it.
    for (int i = 0; i < 100 && !thrown; ++i) {
        try {
            out.SendSysEx(query.data(), uint32(query.size()));
        } catch (const std::exception& e) {  // caught through the standard base
            thrown = true;
            EXPECT_STRNE(e.what(), "");
            // The handler catches the standard base, so the cast is what proves that the object is
            // the device's own exception type.
            EXPECT_NE(dynamic_cast<const XMIDIOutException*>(&e), nullptr);
        }
    }
    EXPECT_TRUE(thrown);
    // A short message reports the same loss through its result instead of an exception.
    EXPECT_EQ(out.SendShortMsg(0x90, 1, 1), kXErrFailed);
    // The sends that failed must have released their records too, or the count would not be back
    // at 0.
    EXPECT_EQ(out.PendingRecords(), 0u);

    // The loss may not be noticed at once. Until it is, Start() succeeds and Stop() takes it back,
    // so the next attempt begins from the open state again.
    ASSERT_TRUE(WaitUntil([&] {
        try {
            in.Start();
            in.Stop();
            return false;
        } catch (const XMIDIInException& e) {
            EXPECT_STREQ(e.what(), platform::MidiErrorText(platform::kMidiErrGone).c_str());
            return true;
        }
    }));
    // A Start() that throws leaves the device open rather than started, and it can still be closed
    // normally although the other side is gone.
    EXPECT_EQ(in.State(), XMIDIInDevice::kOpen);
    EXPECT_EQ(in.Close(), kXOk);
    EXPECT_EQ(out.Close(), kXOk);
}

TEST(MidiExceptions, TextsAndBases) {
    EXPECT_STREQ(XMIDIInMemFailure().what(), "Memory allocation within a XMIDIInDevice object failed.");
    EXPECT_STREQ(XMIDIOutMemFailure().what(), "Memory allocation within a XMIDIOutDevice object failed.");
    EXPECT_STREQ(XMIDIInEventFailure().what(), "Unable to create a signalling event for XMIDIInDevice object.");
    EXPECT_STREQ(XMIDIOutEventFailure().what(), "Unable to create a signalling event for XMIDIOutDevice object.");
    EXPECT_STREQ(XMIDIInException(platform::kMidiErrNoDevice).what(), "The MIDI device is not present.");
    // -2 stands in for a code outside the usual ones: the text must still be terminated and stay
    // below 128 characters.
    EXPECT_LT(std::strlen(XMIDIOutException(-2).what()), 128u);
    // Memory failures are caught both as bad_alloc and as exception.
    try {
        // The catch by std::exception works only while that base is unambiguous. An exception type
        // that inherited it twice, once through bad_alloc and once directly, would slip past this
        // handler.
        throw XMIDIOutMemFailure();
    } catch (const std::exception& e) {
        EXPECT_NE(dynamic_cast<const std::bad_alloc*>(&e), nullptr);
    }
}

}  // namespace
