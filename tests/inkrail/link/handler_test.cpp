// XMIDIHandler's split of the traffic, time code and machine control; XMIDISender.
#include "link/XMIDIDevice.h"
#include "link/XMIDIHandler.h"

#include "core/XParam.h"
#include "core/XNumericParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

// Writes every call as a line of text.
class TraceHandler : public XMIDIHandler {
public:
    // The calls in the order they came, so a test can compare a whole sequence at once.
    std::vector<std::string> calls;
    bool throwOnNote = false;

    // Formats with fewer than three placeholders are fine, as printf functions ignore surplus
    // arguments. A line longer than the buffer would be cut, not overrun it.
    void Add(const char* fmt, int a = 0, int b = 0, int c = 0) {
        char buf[96];
        std::snprintf(buf, sizeof(buf), fmt, a, b, c);
        calls.push_back(buf);
    }
    void NoteOn(uint8 ch, uint8 n, uint8 v, uint32) override {
        // Thrown before the call is recorded, so a failing note leaves no line behind.
        if (throwOnNote) throw std::runtime_error("boom");
        Add("on %d %d %d", ch, n, v);
    }
    void NoteOff(uint8 ch, uint8 n, uint8 v, uint32) override { Add("off %d %d %d", ch, n, v); }
    void ControllerChange(uint8 ch, uint8 c, uint8 v, uint32) override { Add("cc %d %d %d", ch, c, v); }
    void PitchBend(uint8 ch, uint8 lo, uint8 hi, uint32) override { Add("bend %d %d %d", ch, lo, hi); }
    void ChannelPressure(uint8 ch, uint8 v, uint32) override { Add("press %d %d", ch, v); }
    void ProgramChange(uint8 ch, uint8 p) override { Add("prog %d %d", ch, p); }
    void PolyPressure(uint8 ch, uint8 n, uint8 v, uint32) override { Add("poly %d %d %d", ch, n, v); }
    void ResetAllControllers(uint8 ch) override { Add("reset %d", ch); }
    void AllNotesOff(uint8 ch) override { Add("notesoff %d", ch); }
    void AllSoundOff(uint8 ch) override { Add("soundoff %d", ch); }
    void TimingClock(uint32) override { Add("clock"); }
    // The packed time is written as eight hex digits with the frames first and the hours last:
    // 01:02:03:04 reads 04030201.
    void FullTimeCode(XTime* t) override { Add("full %08X", int(t->PackedSMPTE())); }
    void TrackRecordReady(int32 track, bool on, uint8 id) override { Add("track %d %d %d", track, on, id); }
    void Locate(XTime* t) override { Add("locate %08X", int(t->PackedSMPTE())); }
    // Add() takes only integers, so the speed is formatted here; std::to_string gives six
    // decimals, which is the form the expected texts use.
    void Shuttle(float speed) override { calls.push_back("shuttle " + std::to_string(speed)); }
    void Step(bool negative, int32 count) override { Add("step %d %d", negative, count); }
    void Stop() override { Add("stop"); }
    void Play() override { Add("play"); }
    void FastForward() override { Add("ff"); }
    void Rewind() override { Add("rew"); }
    void RecordStrobe() override { Add("strobe"); }
    void RecordExit() override { Add("exit"); }
    void MachineControlCommand20(int32 on) override { Add("mcc20 %d", on); }
};

TEST(MIDIHandler, ChannelMessages) {
    struct Case {
        uint8 status, channel, d1, d2;
        const char* expected;  // "" when nothing is called
    };
    // The status comes with the channel already taken off, as the device hands it on. Controllers
    // 120, 121 and 123 turn into calls of their own instead of a controller change, and a system
    // message without a call of its own, such as 0xFA, gives an empty trace.
    const Case cases[] = {
        {0x90, 2, 60, 100, "on 2 60 100"},
        {0x90, 2, 60, 0, "off 2 60 0"},  // note on with velocity 0
        {0x80, 1, 60, 64, "off 1 60 64"},
        {0xA0, 0, 61, 5, "poly 0 61 5"},
        {0xB0, 3, 7, 100, "cc 3 7 100"},
        {0xB0, 3, 120, 0, "soundoff 3"},
        {0xB0, 3, 121, 0, "reset 3"},
        {0xB0, 3, 123, 0, "notesoff 3"},
        {0xC0, 4, 9, 0, "prog 4 9"},
        {0xD0, 5, 33, 0, "press 5 33"},
        {0xE0, 6, 0, 64, "bend 6 0 64"},
        {0xF8, 8, 0, 0, "clock"},
        {0xFA, 10, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // A new handler for each case keeps the trace to that one event, which the check for at
        // most one call relies on.
        TraceHandler h;
        EXPECT_EQ(h.HandleMidiEvent(c.status, c.channel, c.d1, c.d2, 0), 0);
        const std::string got = h.calls.empty() ? "" : h.calls[0];
        EXPECT_EQ(got, c.expected) << std::hex << int(c.status);
        EXPECT_LE(h.calls.size(), 1u);
    }
    TraceHandler plain;
    // With plain controllers set, 123 is passed on as an ordinary controller change instead of
    // AllNotesOff.
    plain.SetPlainControllers(true);
    plain.HandleMidiEvent(0xB0, 0, 123, 0, 0);
    EXPECT_EQ(plain.calls, std::vector<std::string>{"cc 0 123 0"});

    TraceHandler throwing;
    throwing.throwOnNote = true;
    // The client's exception must not reach the caller, and the result is the same 0 as for an
    // event that went well.
    EXPECT_EQ(throwing.HandleMidiEvent(0x90, 0, 1, 1, 0), 0);  // caught and logged
}

TEST(MIDIHandler, QuarterFramesFollowTheTimeCode) {
    TraceHandler h;
    // 01:02:03:04 at 25 frames per second, as eight quarter frames.
    const uint8 values[8] = {4, 0, 3, 0, 2, 0, 1, 2};
    // The data byte holds the piece number above the four value bits, so piece 7 with value 2 is
    // sent as 0x72.
    for (uint8 type = 0; type < 8; ++type) h.HandleMidiEvent(0xF1, 1, uint8(type << 4 | values[type]), 0, 0);
    EXPECT_EQ(h.LastCompleteTime(), PackSMPTE(1, 2, 3, 4));
    EXPECT_EQ(h.FrameRate(), 25);
    EXPECT_FALSE(h.DropFrame());
    // The eighth one set the current time from the previous complete time (zero) + 3 frames.
    EXPECT_EQ(h.CurrentTime().PackedSMPTE(), PackSMPTE(0, 0, 0, 3));
    EXPECT_TRUE(h.calls.empty());

    h.HandleQuarterFrame(0, 4, 0);
    // Piece 0 sets the current time to the last complete time plus 2 frames: 4 + 2 = 6. Piece 4,
    // half a cycle later, moves it to frame 7.
    EXPECT_EQ(h.CurrentTime().PackedSMPTE(), PackSMPTE(1, 2, 3, 6));
    h.HandleQuarterFrame(4, 2, 0);
    EXPECT_EQ(h.CurrentTime().PackedSMPTE(), PackSMPTE(1, 2, 3, 7));
    EXPECT_EQ(h.QuarterOffset(), 0);
    h.HandleQuarterFrame(1, 0, 0);
    // One piece past a whole frame adds a quarter of a thirtieth of a second in samples, cut to a
    // whole number: 367 at 44,100 samples per second.
    EXPECT_EQ(h.QuarterOffset(), int32(double(XSampleRate()) / 30.0 * 0.25));
    h.HandleQuarterFrame(8, 0, 0);  // no such piece
    // A piece number above 7 is ignored, so the offset from piece 1 stays.
    EXPECT_EQ(h.QuarterOffset(), int32(double(XSampleRate()) / 30.0 * 0.25));

    // Rate code 4 is 30 frames with drop frame; the next type 7 clears the flag again.
    h.HandleQuarterFrame(7, 4, 0);
    EXPECT_EQ(h.FrameRate(), 30);
    EXPECT_TRUE(h.DropFrame());
    h.HandleQuarterFrame(7, 0, 0);
    EXPECT_EQ(h.FrameRate(), 24);
    EXPECT_FALSE(h.DropFrame());
}

TEST(MIDIHandler, SysExTimeCodeAndMachineControl) {
    struct Case {
        const char* what;
        Bytes msg;
        bool answer;
        std::vector<std::string> calls;
    };
    // The hour byte also carries the rate: 0x61 is rate code 3 (30 frames) with hour 1, and 0x22
    // is code 1 (25 frames) with hour 2. In a masked write the track is byte * 7 + bit - 5, so
    // byte 0 bit 5 is track 0 and byte 2 bit 0 is track 9; the mask picks the tracks and the data
    // byte gives on or off. The last number of a track call is the device id from the message.
    const Case cases[] = {
        {"full frame 30 fps", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}, true, {"full 04030201"}},
        {"full frame 25 fps, frames bit 20",
         {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x22, 0x3B, 0x3B, 0x25, 0xF7},
         true,
         {"full 003B3B02"}},
        {"masked write",
         {0xF0, 0x7F, 0x7F, 0x06, 0x41, 0x04, 0x4F, 0x00, 0x60, 0x20, 0xF7},
         true,
         {"track 0 1 127", "track 1 0 127"}},
        {"masked write byte 2",
         {0xF0, 0x7F, 0x10, 0x06, 0x41, 0x04, 0x4F, 0x02, 0x03, 0x01, 0xF7},
         true,
         {"track 9 1 16", "track 10 0 16"}},
        {"stop", {0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}, false, {"stop"}},
        {"deferred play", {0xF0, 0x7F, 0x7F, 0x06, 0x03, 0xF7}, false, {"play"}},
        {"fast forward", {0xF0, 0x7F, 0x7F, 0x06, 0x04, 0xF7}, false, {"ff"}},
        {"rewind", {0xF0, 0x7F, 0x7F, 0x06, 0x05, 0xF7}, false, {"rew"}},
        {"strobe", {0xF0, 0x7F, 0x7F, 0x06, 0x06, 0xF7}, false, {"strobe"}},
        {"record exit", {0xF0, 0x7F, 0x7F, 0x06, 0x07, 0xF7}, false, {"exit"}},
        {"command 20", {0xF0, 0x7F, 0x7F, 0x06, 0x20, 0xF7}, false, {"mcc20 1"}},
        {"command 21", {0xF0, 0x7F, 0x7F, 0x06, 0x21, 0xF7}, false, {"mcc20 0"}},
        {"locate",
         {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x61, 0x02, 0x03, 0x04, 0x00, 0xF7},
         true,
         {"locate 04030201"}},
        {"shuttle forward", {0xF0, 0x7F, 0x7F, 0x06, 0x47, 0x03, 0x08, 0x00, 0x01, 0xF7}, false, {"shuttle 0.000122"}},
        {"shuttle back at speed 1",
         {0xF0, 0x7F, 0x7F, 0x06, 0x47, 0x03, 0x41, 0x00, 0x00, 0xF7},
         false,
         {"shuttle -1.000000"}},
        {"step", {0xF0, 0x7F, 0x7F, 0x06, 0x48, 0x01, 0x45, 0xF7}, false, {"step 1 5"}},
        {"unknown command", {0xF0, 0x7F, 0x7F, 0x06, 0x66, 0xF7}, false, {}},
        {"not ours", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, false, {}},
        {"too short", {0xF0, 0x7F, 0x7F, 0x06}, false, {}},
        // Commands too short for the fields they read are ignored (read exactly their length).
        {"short masked write", {0xF0, 0x7F, 0x7F, 0x06, 0x41, 0x04, 0x4F, 0x00, 0x60}, false, {}},
        {"short locate", {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x61}, false, {}},
        {"short shuttle", {0xF0, 0x7F, 0x7F, 0x06, 0x47, 0x03, 0x08}, false, {}},
        {"short step", {0xF0, 0x7F, 0x7F, 0x06, 0x48, 0x01}, false, {}},
        {"short full frame", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02}, false, {}},
    };
    // The answer and the calls are checked apart because they are independent: stop and play do
    // their work and still answer false, while locate and the masked write answer true.
    for (const Case& c : cases) {
        TraceHandler h;
        // An exact-size copy, so any read past the end shows under the sanitizers.
        std::unique_ptr<uint8[]> exact(new uint8[c.msg.size()]);
        std::copy(c.msg.begin(), c.msg.end(), exact.get());
        EXPECT_EQ(h.HandleSysEx(exact.get(), uint32(c.msg.size())), c.answer) << c.what;
        EXPECT_EQ(h.calls, c.calls) << c.what;
    }
    TraceHandler h;
    // A null pointer is refused before the length is believed.
    EXPECT_FALSE(h.HandleSysEx(nullptr, 10));
    const Bytes full{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7};
    h.HandleSysEx(full.data(), uint32(full.size()));
    // A full frame sets the rate and the current time at once, without the eight pieces that
    // quarter frames need.
    EXPECT_EQ(h.FrameRate(), 30);
    EXPECT_EQ(h.CurrentTime().PackedSMPTE(), PackSMPTE(1, 2, 3, 4));
}

TEST(MIDIHandler, TimeCodeIsIgnoredWhileTheTransportRuns) {
    const Bytes full{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7};
    XNumericParam running;
    // The handler finds the transport's state through this registered name, so the parameter has
    // to stay registered for as long as the test feeds it messages.
    ASSERT_TRUE(running.Register("transport\\IsRunning"));
    running.SetValue(1.0, false);
    TraceHandler h;
    EXPECT_TRUE(h.HandleSysEx(full.data(), uint32(full.size())));  // taken, and ignored
    EXPECT_TRUE(h.calls.empty());
    // The answer is the same as for an accepted frame, so the missing call and the unchanged time
    // are what show that it was ignored.
    EXPECT_EQ(h.CurrentTime().PackedSMPTE(), 0u);
    running.SetValue(0.0, false);
    // The same handler now accepts the same message, so the running state is read for each message
    // and not kept from construction.
    EXPECT_TRUE(h.HandleSysEx(full.data(), uint32(full.size())));
    EXPECT_EQ(h.calls, std::vector<std::string>{"full 04030201"});
}

// The sender may be used with no device and with a closed one; a call must then simply return,
// with no exception, which for a SysEx covers both ways of having nowhere to send.
TEST(MIDISender, WithoutDeviceNothingHappens) {
    XMIDISender sender;
    sender.NoteOn(0, 60, 100);
    const uint8 query[] = {0xF0, 0, 0, 0, 0, 0xF7};
    sender.SendSysEx(query, sizeof(query));
    XMIDIOutDevice closed(0, "nothing");
    sender.SetDevice(&closed);
    sender.ControllerChange(0, 7, 100);  // not open: dropped
    sender.SendSysEx(query, sizeof(query));
    // A closed device is still kept as the sender's device; setting it does not open it.
    EXPECT_EQ(sender.Device(), &closed);
}

}  // namespace
