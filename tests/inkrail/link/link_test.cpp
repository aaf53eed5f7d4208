// The surface link: unwrapping unit frames, the mode reply and mode changes, and the whole
// road from the surface simulator to the LCD texts posted to the application.
#include "link/LcdSysExDecoder.h"
#include "link/SurfaceLink.h"

#include "LinkTestApp.h"
#include "SimProcess.h"
#include "SurfaceProtocol.h"
#include "TestRoot.h"
#include "WaitSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;
using th::test::Cols;
using th::test::PostedMessage;
using th::test::Text;
using Posted = std::vector<PostedMessage>;

// A decoder that keeps every unit message it is handed.
class RecordingDecoder : public LcdSysExDecoder {
public:
    explicit RecordingDecoder(std::vector<Bytes>* out) : LcdSysExDecoder(0), fOut(out) {}
    void Handle(const uint8* data, uint32 length) override { fOut->emplace_back(data, data + length); }

private:
    std::vector<Bytes>* fOut;
};

// The three unit records, made once as the application makes them.
void MakeUnits() {
    SurfaceTable* table = SurfaceTable::Instance();
    while (table->CountItems() < kSurfaceUnitCount)
        EXPECT_EQ(kXOk, table->AddItem(new SurfaceUnit(table->CountItems()), true));
}

class SurfaceLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeUnits();
        table_->SetMode(0);
        app_.Take();
    }
    void TearDown() override {
        table_->SetMode(0);
        for (int i = 0; i < kSurfaceUnitCount; ++i) table_->UnitAt(i)->SetDecoder(nullptr);
    }

    // Hands an exact-size copy of frame to the engine.
    bool Feed(const Bytes& frame) {
        std::unique_ptr<uint8[]> exact(new uint8[frame.size() + 1]);
        std::copy(frame.begin(), frame.end(), exact.get());
        return engine_.HandleSysEx(exact.get(), uint32(frame.size()));
    }

    th::test::LinkTestApp app_;
    SurfaceTable* table_ = SurfaceTable::Instance();
    IR_MIDIEngine engine_{MidiPortName(6)};
};

TEST_F(SurfaceLinkTest, PortName) {
    EXPECT_STREQ(MidiPortName(6), "USB Audio Device [6]");
    EXPECT_STREQ(engine_.PortName(), "USB Audio Device [6]");
    EXPECT_STREQ(MidiPortName(12), "USB Audio Device [12]");
}

TEST_F(SurfaceLinkTest, UnwrapsUnitFrames) {
    std::vector<Bytes> got[kSurfaceUnitCount];
    for (int i = 0; i < kSurfaceUnitCount; ++i) table_->UnitAt(i)->SetDecoder(new RecordingDecoder(&got[i]));

    // Escapes: 7E 01 restarts with F0, 7E 02 is F7 and completes the message.
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x01, 0x33, 0x7E, 0x01, 0x41, 0x42, 0x7E, 0x02, 0xF7}));
    ASSERT_EQ(got[1].size(), 1u);
    EXPECT_EQ(got[1][0], (Bytes{0xF0, 0x41, 0x42, 0xF7}));
    // 7E 00 is 7E; an unknown escape keeps the 7E and drops the next byte.
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x02, 0x7E, 0x01, 0x7E, 0x00, 0x7E, 0x05, 0x10, 0x7E, 0x02, 0xF7}));
    ASSERT_EQ(got[2].size(), 1u);
    EXPECT_EQ(got[2][0], (Bytes{0xF0, 0x7E, 0x7E, 0x10, 0xF7}));
    // A message over several frames; an escape byte that ends the payload stays as 7E.
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x00, 0x7E, 0x01, 0x01, 0x02, 0xF7}));
    EXPECT_EQ(engine_.PendingBytes(0), 3u);
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x00, 0x03, 0x7E, 0xF7}));
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x00, 0x7E, 0x02, 0xF7}));
    ASSERT_EQ(got[0].size(), 1u);
    EXPECT_EQ(got[0][0], (Bytes{0xF0, 0x01, 0x02, 0x03, 0x7E, 0xF7}));
    EXPECT_EQ(engine_.PendingBytes(0), 0u);

    // Not frames: unit 3, wrong bytes, too short (checked before reading).
    EXPECT_FALSE(Feed({0xF0, 0x4E, 0x03, 0x7E, 0x01, 0x7E, 0x02, 0xF7}));
    EXPECT_FALSE(Feed({0xF0, 0x4D, 0x00, 0x7E, 0x01, 0x7E, 0x02, 0xF7}));
    EXPECT_FALSE(Feed({0xF0, 0x4E, 0x00, 0x7E, 0x01, 0x7E, 0x02}));
    EXPECT_FALSE(Feed({0xF0, 0x4E, 0xF7}));
    EXPECT_FALSE(Feed({0xF0}));
    EXPECT_FALSE(Feed({}));
    EXPECT_FALSE(engine_.HandleSysEx(nullptr, 9));
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x00, 0xF7}));  // empty payload
    for (int i = 0; i < kSurfaceUnitCount; ++i) EXPECT_EQ(engine_.PendingBytes(i), 0u);
    EXPECT_EQ(got[0].size() + got[1].size() + got[2].size(), 3u);

    // A ten-byte message shaped like a reply is unit 0 traffic.
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x00, 0x7F, 0x05, 0x00, 0x00, 0x00, 0x00, 0xF7}));
    EXPECT_EQ(engine_.PendingBytes(0), 6u);
    EXPECT_EQ(table_->Mode(), 0);
}

// A message longer than the bound is read as its first kMaxUnitMessage - 1 bytes and its F7,
// the buffer never holding more; one without its F7 is dropped at the next start.
TEST_F(SurfaceLinkTest, UnitMessagesPastTheBoundAreReadAsFarAsTheBound) {
    std::vector<Bytes> got;
    table_->UnitAt(1)->SetDecoder(new RecordingDecoder(&got));
    Bytes frame{0xF0, 0x4E, 0x01, 0x7E, 0x01};
    frame.resize(250, 0x20);
    frame.push_back(0xF7);
    EXPECT_TRUE(Feed(frame));
    Bytes more{0xF0, 0x4E, 0x01};
    more.resize(250, 0x21);
    more.push_back(0xF7);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(Feed(more));
        ASSERT_LE(engine_.PendingBytes(1), kMaxUnitMessage);
    }
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x01, 0x22, 0x7E, 0x02, 0xF7}));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), size_t(kMaxUnitMessage));
    EXPECT_EQ(got[0].front(), 0xF0);
    EXPECT_EQ(got[0][245], 0x20);
    EXPECT_EQ(got[0][246], 0x21);
    EXPECT_EQ(got[0][kMaxUnitMessage - 2], 0x21);
    EXPECT_EQ(got[0].back(), 0xF7);
    EXPECT_EQ(engine_.PendingBytes(1), 0u);
    // The next message is whole.
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x01, 0x7E, 0x01, 0x41, 0x7E, 0x02, 0xF7}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], (Bytes{0xF0, 0x41, 0xF7}));

    // Past the bound and cut by the next start before its F7: dropped, the next one whole.
    got.clear();
    Bytes unended{0xF0, 0x4E, 0x01, 0x7E, 0x01};
    unended.resize(kMaxUnitMessage + 100, 0x20);
    unended.push_back(0xF7);
    EXPECT_TRUE(Feed(unended));
    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x01, 0x7E, 0x01, 0x42, 0x7E, 0x02, 0xF7}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Bytes{0xF0, 0x42, 0xF7}));
}

// A panel text of 5,000 characters shows as a shorter one does: its first 56 characters on
// the first row and the 57th to the 111th on the second; just under and at the bound alike.
TEST_F(SurfaceLinkTest, APanelTextPastTheBoundShowsWhatTheRowsHold) {
    const Bytes reply2{0xF0, 0x4E, 0x00, 0x7F, 0x02, 0x00, 0x00, 0x00, 0xF7};
    EXPECT_TRUE(Feed(reply2));
    app_.Take();
    std::string text;
    for (int i = 0; i < 5000; ++i) text += char('A' + i % 26);
    for (size_t length : {size_t(5000), size_t(kMaxUnitMessage - 8), size_t(kMaxUnitMessage - 7)}) {
        SCOPED_TRACE(length);
        // F0 00 00 66 14 12 00 <text> F7 in one frame of unit 0.
        Bytes frame{0xF0, 0x4E, 0x00, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00};
        frame.insert(frame.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
        frame.insert(frame.end(), {0x7E, 0x02, 0xF7});
        EXPECT_TRUE(Feed(frame));
        EXPECT_EQ(app_.Take(),
                  (Posted{Text(text.substr(0, 56).c_str(), 0, 0, 0), Text(text.substr(56, 55).c_str(), 1, 0, 0)}));
        EXPECT_EQ(engine_.PendingBytes(0), 0u);
    }
}

TEST_F(SurfaceLinkTest, ModeReplySelectsDecoders) {
    const Bytes reply5{0xF0, 0x4E, 0x00, 0x7F, 0x05, 0x00, 0x00, 0x00, 0xF7};
    EXPECT_TRUE(Feed(reply5));
    EXPECT_EQ(table_->Mode(), 3);
    EXPECT_EQ(app_.Take(), (Posted{Cols(56, 0), Cols(56, 1), Cols(56, 2)}));
    for (int i = 0; i < kSurfaceUnitCount; ++i) {
        auto* decoder = dynamic_cast<PanelSysExDecoder*>(table_->UnitAt(i)->Decoder());
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->UnitIndex(), 2 - i);  // reversed in this mode
        EXPECT_EQ(decoder->TypeOffset(), 5);
    }
    LcdSysExDecoder* kept = table_->UnitAt(0)->Decoder();
    EXPECT_TRUE(Feed(reply5));  // the same mode again changes nothing
    EXPECT_TRUE(app_.Take().empty());
    EXPECT_EQ(table_->UnitAt(0)->Decoder(), kept);

    // Texts of unit 0 carry the decoder's (reversed) index.
    for (const Bytes& f : surfacesim::WrapUnit(0, surfacesim::PanelText(0, 2, "Vol"))) EXPECT_TRUE(Feed(f));
    EXPECT_EQ(app_.Take(), (Posted{Text("Vol", 0, 2, 2)}));

    EXPECT_TRUE(Feed({0xF0, 0x4E, 0x00, 0x7F, 0x01, 0x11, 0x22, 0x33, 0xF7}));
    EXPECT_EQ(table_->Mode(), 2);
    EXPECT_EQ(app_.Take(), (Posted{Cols(40, 0), Cols(40, 1), Cols(40, 2)}));
    EXPECT_NE(dynamic_cast<ZoneSysExDecoder*>(table_->UnitAt(1)->Decoder()), nullptr);
    for (const Bytes& f : surfacesim::WrapUnit(1, surfacesim::ZoneText(5, "Pan  Send"))) EXPECT_TRUE(Feed(f));
    EXPECT_EQ(app_.Take(), (Posted{Text("Pan  ", 0, 5, 1), Text("Send ", 0, 10, 1)}));

    struct Case {
        uint8 m;
        int32 mode;
    };
    for (const Case c : {Case{2, 1}, Case{3, 1}, Case{6, 4}, Case{7, 0}, Case{0x7F, 0}, Case{4, 1}, Case{0, 0}}) {
        EXPECT_TRUE(Feed({0xF0, 0x4E, 0x00, 0x7F, c.m, 0x00, 0x00, 0x00, 0xF7}));
        EXPECT_EQ(table_->Mode(), c.mode) << int(c.m);
    }
    EXPECT_EQ(app_.Take().back(), Cols(56, 2));
    for (int i = 0; i < kSurfaceUnitCount; ++i) EXPECT_EQ(table_->UnitAt(i)->Decoder(), nullptr);

    EXPECT_FALSE(table_->HandleModeReply(nullptr, 9));
    EXPECT_FALSE(table_->HandleModeReply(reply5.data(), 8));
    table_->DispatchToUnit(3, reply5.data(), 9);  // out of range: nothing
    table_->DispatchToUnit(-1, reply5.data(), 9);
    EXPECT_FALSE(table_->UnitAt(0)->Dispatch(nullptr, 4));
}

// The surface's bytes as they come over the cable, frame by frame, and the exact messages
// the application receives after each frame. Every scenario starts in mode 0.
TEST_F(SurfaceLinkTest, ByteTablesPostExactMessages) {
    using th::test::Clear;
    struct Step {
        Bytes frame;
        Posted out;
    };
    struct Scenario {
        const char* what;
        std::vector<Step> steps;
    };
    const Posted panelCols{Cols(56, 0), Cols(56, 1), Cols(56, 2)};
    const Posted zoneCols{Cols(40, 0), Cols(40, 1), Cols(40, 2)};
    const Bytes reply0{0xF0, 0x4E, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x00, 0xF7};
    const Bytes reply1{0xF0, 0x4E, 0x00, 0x7F, 0x01, 0x00, 0x00, 0x00, 0xF7};
    const Bytes reply2{0xF0, 0x4E, 0x00, 0x7F, 0x02, 0x00, 0x00, 0x00, 0xF7};
    const Bytes reply5{0xF0, 0x4E, 0x00, 0x7F, 0x05, 0x00, 0x00, 0x00, 0xF7};
    const Bytes reply6{0xF0, 0x4E, 0x00, 0x7F, 0x06, 0x00, 0x00, 0x00, 0xF7};
    // F0 00 00 66 14 12 38 41 42 F7 (panel text "AB" at position 56) in a frame of unit u.
    auto panelAB = [](uint8 u) {
        return Bytes{0xF0, 0x4E, u, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x12, 0x38, 0x41, 0x42, 0x7E, 0x02, 0xF7};
    };
    const Scenario scenarios[] = {
        {"mode 0 decodes nothing", {{panelAB(0), {}}}},
        {"panel protocol",
         {{reply2, panelCols},
          {panelAB(0), {Text("AB", 1, 0, 0)}},
          {panelAB(2), {Text("AB", 1, 0, 2)}},
          // F0 00 00 66 14 08 F7: clear
          {{0xF0, 0x4E, 0x01, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x08, 0x7E, 0x02, 0xF7}, {Clear(1)}},
          // position 0, 3 characters on the first row
          {{0xF0, 0x4E, 0x01, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x56, 0x6F, 0x6C, 0x7E, 0x02, 0xF7},
           {Text("Vol", 0, 0, 1)}}}},
        {"mode 6 is the panel protocol too", {{reply6, panelCols}, {panelAB(1), {Text("AB", 1, 0, 1)}}}},
        {"zone protocol",
         {{reply1, zoneCols},
          // F0 00 00 66 05 00 10 00 41 42 43 44 01 45 46 47 48 F7
          {{0xF0, 0x4E, 0x01, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x00,
            0x41, 0x42, 0x43, 0x44, 0x01, 0x45, 0x46, 0x47, 0x48, 0x7E, 0x02, 0xF7},
           {Text("ABCD ", 0, 0, 1), Text("EFGH ", 0, 5, 1)}},
          // F0 00 00 66 05 00 10 03 41 42 F7
          {{0xF0, 0x4E, 0x02, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x03, 0x41, 0x42, 0x7E, 0x02, 0xF7},
           {Text("AB", 0, 15, 2)}},
          // the panel bytes mean nothing to a zone decoder
          {panelAB(0), {}}}},
        {"escapes",
         {{reply2, panelCols},
          // 7E 00 is the byte 7E
          {{0xF0, 0x4E, 0x00, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0x7E, 0x00, 0x42, 0x7E, 0x02, 0xF7},
           {Text("A~B", 0, 0, 0)}},
          // 7E 05 keeps the 7E and drops the 05
          {{0xF0, 0x4E, 0x00, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0x7E, 0x05, 0x42, 0x7E, 0x02, 0xF7},
           {Text("A~B", 0, 0, 0)}},
          // an unescaped F0 starts the message too
          {{0xF0, 0x4E, 0x00, 0xF0, 0x00, 0x00, 0x66, 0x14, 0x08, 0x7E, 0x02, 0xF7}, {Clear(0)}}}},
        {"messages spanning frames",
         {{reply2, panelCols},
          {{0xF0, 0x4E, 0x00, 0x7E, 0x01, 0x00, 0x00, 0x66, 0xF7}, {}},
          // unit 1 in between keeps to its own buffer
          {{0xF0, 0x4E, 0x01, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0xF7}, {}},
          {{0xF0, 0x4E, 0x00, 0x14, 0x12, 0x38, 0xF7}, {}},
          {{0xF0, 0x4E, 0x00, 0x41, 0x42, 0x7E, 0x02, 0xF7}, {Text("AB", 1, 0, 0)}},
          {{0xF0, 0x4E, 0x01, 0x08, 0x7E, 0x02, 0xF7}, {Clear(1)}},
          // 7E 01 restarts a message that has not ended
          {{0xF0, 0x4E, 0x02, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0xF7}, {}},
          {{0xF0, 0x4E, 0x02, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x08, 0x7E, 0x02, 0xF7}, {Clear(2)}}}},
        {"reversed units and mode changes",
         {{reply5, panelCols},
          {panelAB(0), {Text("AB", 1, 0, 2)}},
          {panelAB(1), {Text("AB", 1, 0, 1)}},
          {panelAB(2), {Text("AB", 1, 0, 0)}},
          {reply5, {}},
          {reply2, panelCols},
          {panelAB(0), {Text("AB", 1, 0, 0)}},
          {reply1, zoneCols},
          {reply0, panelCols},
          {panelAB(0), {}}}},
        {"not unit traffic",
         {{reply2, panelCols},
          {{0xF0, 0x4E, 0x03, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x08, 0x7E, 0x02, 0xF7}, {}},
          {{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x38, 0x41, 0x42, 0xF7}, {}},
          // ten bytes shaped like a reply: unit 0 traffic, the mode stays
          {{0xF0, 0x4E, 0x00, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7}, {}},
          {{0xF0, 0x4E, 0x00, 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x08, 0x7E, 0x02, 0xF7}, {Clear(0)}}}},
    };
    for (const Scenario& scenario : scenarios) {
        table_->SetMode(0);
        for (int u = 0; u < kSurfaceUnitCount; ++u)
            while (engine_.PendingBytes(u) > 0) Feed({0xF0, 0x4E, uint8(u), 0x7E, 0x02, 0xF7});
        app_.Take();
        int n = 0;
        for (const Step& step : scenario.steps) {
            Feed(step.frame);
            EXPECT_EQ(app_.Take(), step.out) << scenario.what << ", frame " << n;
            ++n;
        }
    }
}

// The one detection of this program: the surface simulator stands in for the surface.
TEST_F(SurfaceLinkTest, FromTheSurfaceToTheApplication) {
    th::test::ScopedMachineRoot root;
    th::test::SimProcess sim({"--root", root.Path().string(), "--mode", "5", "--interval", "0", "--text", "0:0:0:Hello",
                              "--text", "2:1:3:World", "--clear", "1"});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(th::test::WaitForFile(root.Path() / "midi" / "USB Audio Device [6]"));

    table_->OpenOutputPort();
    ASSERT_NE(table_->Output(), nullptr);
    EXPECT_TRUE(table_->Output()->IsOpen());
    EXPECT_EQ(table_->Sender().Device(), table_->Output());
    ASSERT_EQ(engine_.OpenInputPort(), kXOk);
    ASSERT_NE(engine_.InputDevice(), nullptr);
    EXPECT_EQ(engine_.InputDevice()->State(), XMIDIInDevice::kStarted);
    table_->SendModeQuery();

    // Mode 3: three 'cols', then the texts with the reversed unit indices.
    const Posted want{Cols(56, 0),       Cols(56, 1), Cols(56, 2), Text("Hello", 0, 0, 2), Text("World", 1, 3, 0),
                      th::test::Clear(1)};
    Posted got;
    th::test::WaitUntil(
        [&] {
            for (const PostedMessage& m : app_.Take()) got.push_back(m);
            return got.size() >= want.size();
        },
        std::chrono::seconds(30), std::chrono::milliseconds(2));
    EXPECT_EQ(got, want);

    // The surface goes away: the engine tells the application, a later query is dropped
    // without harm and the output counts as closed.
    EXPECT_EQ(sim.Stop() & 0x7F, 0);
    got.clear();
    th::test::WaitUntil(
        [&] {
            for (const PostedMessage& m : app_.Take()) got.push_back(m);
            if (!table_->Output()->IsOpen() && !got.empty()) return true;
            table_->SendModeQuery();
            return false;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(2));
    EXPECT_EQ(got, (Posted{{kMsgSurfaceGone, "USB Audio Device [6]", -1, -1, -1, -1}}));
    EXPECT_FALSE(table_->Output()->IsOpen());
    table_->SendModeQuery();
    // Reopening finds nothing while it is away, and reports nothing.
    EXPECT_FALSE(engine_.ReopenInputPort());
    EXPECT_FALSE(table_->ReopenOutputPort());
    EXPECT_EQ(app_.Take(), Posted{});

    // Back: both ports open again and the surface answers the mode query once more.
    th::test::SimProcess again({"--root", root.Path().string(), "--mode", "1", "--interval", "0"});
    ASSERT_TRUE(th::test::WaitUntil([&] { return engine_.ReopenInputPort(); }, std::chrono::seconds(30),
                                    std::chrono::milliseconds(20)));
    EXPECT_EQ(engine_.InputDevice()->State(), XMIDIInDevice::kStarted);
    ASSERT_TRUE(table_->ReopenOutputPort());
    table_->SendModeQuery();
    got.clear();
    th::test::WaitUntil(
        [&] {
            for (const PostedMessage& m : app_.Take()) got.push_back(m);
            return got.size() >= 3;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(2));
    EXPECT_EQ(got, (Posted{Cols(40, 0), Cols(40, 1), Cols(40, 2)}));  // mode byte 1: the zone texts
    EXPECT_EQ(table_->Mode(), 2);
    engine_.Quit();
    EXPECT_EQ(engine_.InputDevice(), nullptr);
    table_->CloseOutputPort();

    // Another engine for a port that was never there reports it.
    IR_MIDIEngine missing("USB Audio Device [7]");
    EXPECT_EQ(missing.OpenInputPort(), kXErrFailed);
    EXPECT_EQ(missing.InputDevice(), nullptr);
    EXPECT_EQ(app_.Take(), (Posted{th::test::Port("USB Audio Device [7]")}));
    // The output looks for the name it is given too.
    table_->OpenOutputPort("USB Audio Device [7]");
    EXPECT_EQ(table_->Output(), nullptr);
    EXPECT_EQ(app_.Take(), (Posted{th::test::Port("USB Audio Device [7]")}));
}

}  // namespace
