// MIDI: the stream parser, the virtual socket devices (detection, both directions, a device
// going away, long machine roots) and the ALSA backend without a sequencer.
#include "platform/Midi.h"
#include "platform/MidiBackends.h"
#include "platform/MidiParser.h"
#include "platform/MidiServer.h"

#include "TestRoot.h"
#include "WaitSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::MidiDeviceServer;
using platform::MidiPort;
using Bytes = std::vector<uint8>;
namespace fs = std::filesystem;

// Records what a port or parser delivers, as text for easy comparison.
class Recorder : public platform::MidiReceiver {
public:
    // The packed value is printed as one hex number with the status in its low byte, so 90 3C 40
    // arrives as 0x403C90 and is recorded as S403C90.
    void MidiShortMessage(uint32 packed, uint32) override { Add("S" + Hex(packed)); }
    // Writes one event per piece: X for the piece that ends a message, x for one with more to
    // follow, then the length and the bytes. An empty last piece gives "X0:". The bytes are also
    // joined onto sysex_, so a test can compare a whole message however it was cut up.
    void MidiSysExData(const uint8* data, size_t length, bool last, uint32) override {
        std::string s = last ? "X" : "x";
        s += std::to_string(length) + ":";
        for (size_t i = 0; i < length; ++i) s += Hex(data[i]) + (i + 1 < length ? " " : "");
        // Locks here rather than calling Add, so that the bytes and their event appear together;
        // Add would take the same non-recursive mutex again.
        std::lock_guard<std::mutex> lock(mutex_);
        sysex_.insert(sysex_.end(), data, data + length);
        events_.push_back(s);
        cv_.notify_all();
    }
    void MidiDeviceGone() override { Add("gone"); }

    // Hands out a copy made under the lock, so a test can go through it while deliveries continue.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    Bytes SysEx() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sysex_;
    }
    // Waits up to 30 seconds and returns what done last answered. The condition runs with mutex_
    // held, so it must look at the list it is given and not call Events() or SysEx(), which would
    // lock again.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return done(events_); });
    }
    // Matches the whole text anywhere in the record, so an event that came before the call counts
    // and the wait ends at once.
    bool WaitForEvent(const std::string& event) {
        return WaitFor([&](const std::vector<std::string>& e) {
            for (const auto& s : e)
                if (s == event) return true;
            return false;
        });
    }

private:
    // Pads to two digits but no further: 7 becomes 07, while a packed 0x003E90 becomes 3E90 with
    // its zero data byte unseen.
    static std::string Hex(uint32 v) {
        char buf[16];
        std::snprintf(buf, sizeof(buf), "%02X", v);
        return buf;
    }
    void Add(const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(s);
        cv_.notify_all();
    }
    // Guards events_ and sysex_, which the delivering thread fills while the test's thread reads
    // them.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
    // Bytes of all SysEx pieces in order of arrival, with no mark between one message and the
    // next.
    Bytes sysex_;
};

using th::test::WaitUntil;

// ---------------------------------------------------------------------------------------------

TEST(MidiStreamParser, SplitsTheStream) {
    struct Case {
        const char* what;
        Bytes in;
        std::vector<std::string> out;
    };
    // In the first case 3E 00 has no status byte of its own and reuses 90, giving 0x003E90, hence
    // S3E90. A real-time byte inside SysEx forces out what was gathered so far as an unfinished
    // piece (x2), then itself, then the rest. A message broken off by another status byte still
    // ends with an X piece, just without F7.
    const Case cases[] = {
        {"note with running status", {0x90, 0x3C, 0x40, 0x3E, 0x00}, {"S403C90", "S3E90"}},
        {"program change takes one byte", {0xC5, 0x07, 0x08}, {"S7C5", "S8C5"}},
        {"quarter frame and song position", {0xF1, 0x23, 0xF2, 0x01, 0x02}, {"S23F1", "S201F2"}},
        {"system common ends running status", {0x90, 0x3C, 0x40, 0xF6, 0x3C, 0x40}, {"S403C90", "SF6"}},
        {"data without status is dropped", {0x12, 0x34, 0xB0, 0x07, 0x7F}, {"S7F07B0"}},
        {"sysex whole", {0xF0, 0x41, 0x42, 0xF7}, {"X4:F0 41 42 F7"}},
        {"real-time inside sysex keeps order", {0xF0, 0x41, 0xF8, 0x42, 0xF7}, {"x2:F0 41", "SF8", "X2:42 F7"}},
        {"sysex cut short by a status byte", {0xF0, 0x41, 0x90, 0x3C, 0x40}, {"X2:F0 41", "S403C90"}},
        {"new F0 ends the previous sysex", {0xF0, 0x01, 0xF0, 0x02, 0xF7}, {"X2:F0 01", "X3:F0 02 F7"}},
        {"stray F7 is dropped", {0xF7, 0xFE}, {"SFE"}},
    };
    for (const Case& c : cases) {
        // A new recorder and parser for each case, so that running status or an open SysEx cannot
        // leak into the next.
        Recorder r;
        platform::MidiStreamParser parser(&r);
        parser.Feed(c.in.data(), c.in.size(), 0);
        EXPECT_EQ(r.Events(), c.out) << c.what;
    }
}

TEST(MidiStreamParser, LongSysExComesInBoundedPiecesAcrossFeeds) {
    Bytes message{0xF0};
    // The mask keeps each byte below 0x80 (128 wraps to 0); a higher one would be a status byte
    // and end the message early.
    for (int i = 0; i < 600; ++i) message.push_back(uint8(i & 0x7F));
    message.push_back(0xF7);
    Recorder r;
    platform::MidiStreamParser parser(&r);
    // Fed in uneven chunks, as a socket delivers them.
    size_t pos = 0;
    // The message is 602 bytes, so the feeds are 1, 300, 7 and the remaining 294. The first ends
    // right after F0, which makes the parser carry an open message from one call to the next.
    for (size_t chunk : {1u, 300u, 7u, 1000u}) {
        const size_t n = std::min(chunk, message.size() - pos);
        parser.Feed(message.data() + pos, n, 0);
        pos += n;
    }
    EXPECT_EQ(r.SysEx(), message);
    const auto events = r.Events();
    ASSERT_FALSE(events.empty());
    // The closing piece must be the last event and every earlier one must be marked unfinished, or
    // a receiver would take a part for the whole.
    EXPECT_EQ(events.back()[0], 'X');
    for (size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i][0], 'x');
    // A message cut off by Finish ends without F7.
    Recorder cut;
    platform::MidiStreamParser p2(&cut);
    const uint8 part[] = {0xF0, 0x01, 0x02};
    p2.Feed(part, sizeof(part), 0);
    p2.Finish(0);
    // Feed hands over the bytes it has when its input runs out, so nothing is left for Finish but
    // to close the message. A receiver must therefore accept a last piece of length zero.
    EXPECT_EQ(cut.Events(), (std::vector<std::string>{"x3:F0 01 02", "X0:"}));
}

// ---------------------------------------------------------------------------------------------

class VirtualMidi : public ::testing::Test {
protected:
    // A machine root of its own for each test. As a member it outlives the servers and ports that
    // are locals of the test body, so their socket files are cleaned up while the root is still in
    // force.
    th::test::ScopedMachineRoot root_;
};

// The backend is compared too, so a hardware port of the same name on the test machine is not
// mistaken for the served device.
bool Listed(const std::vector<platform::MidiDeviceInfo>& devices, const std::string& name) {
    for (const auto& d : devices)
        if (d.name == name && d.backend == platform::MidiBackend::kVirtual) return true;
    return false;
}

TEST_F(VirtualMidi, DetectsServedDevicesOnly) {
    EXPECT_TRUE(platform::ListMidiInputs().empty());  // no midi folder yet
    auto server = MidiDeviceServer::Create("USB Audio Device [6]", nullptr);
    ASSERT_TRUE(server);
    // The name is used unchanged as the file name, spaces and brackets included.
    EXPECT_EQ(server->SocketPath(), root_.Path() / "midi" / "USB Audio Device [6]");
    EXPECT_TRUE(Listed(platform::ListMidiInputs(), "USB Audio Device [6]"));
    EXPECT_TRUE(Listed(platform::ListMidiOutputs(), "USB Audio Device [6]"));

    // A stale socket file (nobody listening) and an ordinary file are not devices.
    {
        const fs::path stale = root_.Path() / "midi" / "Stale";
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", stale.c_str());
        // bind makes the file and closing the descriptor does not remove it. With no listen call
        // in between, a socket is left on disk that nobody answers.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
        FILE* f = std::fopen((root_.Path() / "midi" / "Plain").c_str(), "w");
        std::fclose(f);
    }
    const auto inputs = platform::ListMidiInputs();
    EXPECT_FALSE(Listed(inputs, "Stale"));
    EXPECT_FALSE(Listed(inputs, "Plain"));

    // The stale socket may be served again; a live name is busy; a plain file is not replaced.
    int32 error = -1;
    auto again = MidiDeviceServer::Create("Stale", nullptr, {}, &error);
    EXPECT_TRUE(again) << platform::MidiErrorText(error);
    EXPECT_FALSE(MidiDeviceServer::Create("USB Audio Device [6]", nullptr, {}, &error));
    EXPECT_EQ(error, platform::kMidiErrBusy);
    EXPECT_FALSE(MidiDeviceServer::Create("Plain", nullptr, {}, &error));
    // A device name becomes one file name in the midi folder, so an empty name, a leading dot or a
    // slash is refused with its own error.
    for (const char* bad : {"", "..", ".hidden", "a/b"}) {
        EXPECT_FALSE(MidiDeviceServer::Create(bad, nullptr, {}, &error)) << bad;
        EXPECT_EQ(error, platform::kMidiErrBadName);
    }

    server->Close();
    // Close takes the socket file away with it, so the name is gone from the listing and opening
    // it reports a missing device.
    EXPECT_FALSE(fs::exists(root_.Path() / "midi" / "USB Audio Device [6]"));
    EXPECT_FALSE(Listed(platform::ListMidiInputs(), "USB Audio Device [6]"));
    EXPECT_FALSE(MidiPort::Open("USB Audio Device [6]", MidiPort::Direction::kInput, nullptr, &error));
    EXPECT_EQ(error, platform::kMidiErrNoDevice);
}

TEST_F(VirtualMidi, BytesTravelBothWaysAndDeviceGoingAwayIsSeen) {
    // The server's callback uses these three by reference from another thread; declared before the
    // server, they are destroyed after it.
    std::mutex mutex;
    std::condition_variable cv;
    Bytes received;
    auto server = MidiDeviceServer::Create("Surface", [&](int, const uint8* data, size_t n) {
        std::lock_guard<std::mutex> lock(mutex);
        received.insert(received.end(), data, data + n);
        cv.notify_all();
    });
    ASSERT_TRUE(server);

    Recorder in;
    int32 error = -1;
    auto input = MidiPort::Open("SURFACE", MidiPort::Direction::kInput, &in, &error);  // case-insensitive
    ASSERT_TRUE(input) << platform::MidiErrorText(error);
    // The port reports the device's own spelling, not the one it was opened with.
    EXPECT_EQ(input->Name(), "Surface");
    auto output = MidiPort::Open("surface", MidiPort::Direction::kOutput, nullptr, &error);
    ASSERT_TRUE(output);

    // Program to device.
    const Bytes query{0xF0, 0x00, 0x00, 0x00, 0x00, 0xF7};
    EXPECT_EQ(output->Send(query.data(), query.size()), platform::kMidiNoError);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A stream may deliver the query in several pieces, so the wait is for the byte count; the
        // comparison after it would also show extra or changed bytes.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return received.size() >= query.size(); }));
        EXPECT_EQ(received, query);
    }

    // Device to program: every connection hears it; the input parses it.
    const Bytes reply{0x90, 0x3C, 0x40, 0xF0, 0x4E, 0x00, 0x7F, 0x05, 0x00, 0x00, 0x00, 0xF7};
    // The server may not have taken up the new connection yet, so the reply is sent again until
    // both of its messages (the note and the 9-byte SysEx) are seen. Repeats may follow, which is
    // why just the first two events are checked.
    ASSERT_TRUE(WaitUntil([&] {
        EXPECT_EQ(server->Send(reply.data(), reply.size()), platform::kMidiNoError);
        return in.Events().size() >= 2;
    }));
    EXPECT_EQ(in.Events()[1], "X9:F0 4E 00 7F 05 00 00 00 F7");
    EXPECT_EQ(in.Events().front(), "S403C90");

    // The device goes away.
    server->Close();
    ASSERT_TRUE(in.WaitForEvent("gone"));
    EXPECT_FALSE(input->IsConnected());
    int32 sent = platform::kMidiNoError;
    // A send can still succeed shortly after the other end has closed, so it is repeated until one
    // fails. Which error comes is left open here; after the port's own Close it must be
    // kMidiErrNotOpen.
    EXPECT_TRUE(WaitUntil([&] {
        sent = output->Send(query.data(), query.size());
        return sent != platform::kMidiNoError;
    }));
    EXPECT_NE(sent, platform::kMidiNoError);
    input->Close();
    output->Close();
    EXPECT_EQ(output->Send(query.data(), query.size()), platform::kMidiErrNotOpen);
}

TEST_F(VirtualMidi, ClosedInputIsNotCalledAgain) {
    auto server = MidiDeviceServer::Create("Dev", nullptr);
    ASSERT_TRUE(server);
    Recorder in;
    auto input = MidiPort::Open("Dev", MidiPort::Direction::kInput, &in);
    ASSERT_TRUE(input);
    const uint8 note[] = {0x90, 0x3C, 0x40};
    // The device hears about the connection a little later: send until the input gets it.
    ASSERT_TRUE(WaitUntil([&] {
        server->Send(note, sizeof(note));
        return !in.Events().empty();
    }));
    input->Close();
    // Counted after Close has returned: from here on the receiver must stay silent. The further
    // note and the short sleep give a late delivery time to show, and the port is destroyed before
    // the counts are compared, so a call made from there would show too.
    const size_t seen = in.Events().size();
    server->Send(note, sizeof(note));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    input.reset();
    EXPECT_EQ(in.Events().size(), seen);
}

// Sets the root by hand instead of using the fixture, because the test needs a folder path of at
// least 200 characters.
TEST(VirtualMidiLongRoot, WorksBeyondTheSocketPathLimit) {
    fs::path deep = th::test::MakeTempDir("long");
    while (deep.string().size() < 200) deep /= "a-rather-long-folder-name-for-the-machine-root";
    fs::create_directories(deep);
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    const std::string previous = std::getenv("TARNHOLT_ROOT") ? std::getenv("TARNHOLT_ROOT") : "";
    setenv("TARNHOLT_ROOT", deep.c_str(), 1);

    const std::string name = "USB Audio Device [6]";
    // Makes sure the test tests something: the full path must not fit sun_path (108 bytes on
    // Linux), so it cannot simply be copied into the address.
    ASSERT_GT((deep / "midi" / name).string().size(), sizeof(sockaddr_un::sun_path));
    std::mutex mutex;
    Bytes received;
    int32 error = -1;
    auto server = MidiDeviceServer::Create(
        name,
        [&](int, const uint8* d, size_t n) {
            std::lock_guard<std::mutex> lock(mutex);
            received.insert(received.end(), d, d + n);
        },
        {}, &error);
    ASSERT_TRUE(server) << platform::MidiErrorText(error);
    // The socket must still appear at the full long path, where the listing looks for devices.
    EXPECT_TRUE(fs::is_socket(deep / "midi" / name));
    EXPECT_TRUE(Listed(platform::ListMidiOutputs(), name));
    Recorder in;
    auto port = MidiPort::Open(name, MidiPort::Direction::kInput, &in, &error);
    ASSERT_TRUE(port) << platform::MidiErrorText(error);
    const uint8 cc[] = {0xB0, 0x07, 0x64};
    EXPECT_TRUE(WaitUntil([&] {
        server->Send(cc, sizeof(cc));
        return !in.Events().empty();
    }));
    EXPECT_EQ(in.Events().front(), "S6407B0");
    port.reset();
    // No Close is called here: destroying the server must remove the socket file as well.
    server.reset();
    EXPECT_FALSE(fs::exists(deep / "midi" / name));
    setenv("TARNHOLT_ROOT", previous.c_str(), 1);
}

TEST(AlsaMidi, PortsAreNamedByTheirNameOrClientAndPort) {
    platform::MidiDeviceInfo device;
    device.name = "USB Audio Device MIDI 1";
    device.backend = platform::MidiBackend::kAlsa;
    device.alsaClient = 20;
    device.alsaPort = 1;
    // The device is client 20, port 1. A name matches whole and ignoring case, so a mere beginning
    // of it fails. An address must be exactly "20:1", with no missing number, sign, space or
    // trailing text.
    struct Case {
        const char* name;
        bool matches;
    } cases[] = {
        {"USB Audio Device MIDI 1", true},
        {"usb audio device midi 1", true},
        {"20:1", true},
        {"20:0", false},
        {"21:1", false},
        {"20:", false},
        {":1", false},
        {"20:1x", false},
        {"20:1:0", false},
        {"-20:1", false},
        {" 20:1", false},
        {"", false},
        {"USB Audio Device", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::midi_detail::AlsaPortMatches(device, c.name), c.matches) << c.name;
    // A port named like an address is found by that name too.
    device.name = "20:7";
    // Client and port are still 20 and 1, so as an address 20:7 would not match; the name alone
    // makes it do so.
    EXPECT_TRUE(platform::midi_detail::AlsaPortMatches(device, "20:7"));
}

TEST(AlsaMidi, FailsCleanlyWithoutSequencer) {
    if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    th::test::ScopedMachineRoot root;
    EXPECT_FALSE(platform::AlsaMidiAvailable());
    EXPECT_TRUE(platform::midi_detail::ListAlsaPorts(true).empty());
    EXPECT_TRUE(platform::midi_detail::ListAlsaPorts(false).empty());
    // The fresh root holds no virtual devices, so an empty list here also shows that the missing
    // sequencer adds none and does not upset the listing.
    EXPECT_TRUE(platform::ListMidiInputs().empty());
    // Built by hand because no listing can supply it here. Open is thus taken straight to the ALSA
    // backend and must report that the backend is missing, not that the device is.
    platform::MidiDeviceInfo device;
    device.name = "Fake";
    device.backend = platform::MidiBackend::kAlsa;
    device.alsaClient = 20;
    device.alsaPort = 0;
    int32 error = 0;
    EXPECT_FALSE(MidiPort::Open(device, MidiPort::Direction::kInput, nullptr, &error));
    EXPECT_EQ(error, platform::kMidiErrNoBackend);
    EXPECT_FALSE(platform::MidiErrorText(error).empty());
}

}  // namespace
