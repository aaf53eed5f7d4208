// The LCD decoders of the two protocols: what each message makes them hand on, exactly (the
// road on through the LCD table to the application is the link's test).
#include "link/LcdSysExDecoder.h"

#include "LinkTestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;
using th::test::Clear;
using th::test::PostedMessage;
using th::test::Text;
using Posted = std::vector<PostedMessage>;

// A decoder of the protocol that records the texts and clears it hands on.
template <class Decoder>
class Recording : public Decoder {
public:
    using Decoder::Decoder;
    // Null text is recorded as an empty string, since building a std::string from a null pointer
    // is undefined. UnitIndex() needs this-> because the base class depends on the template
    // parameter.
    void PostLcdText(const char* text, int32 row, int32 col) override {
        posted.push_back(Text(text ? text : "", row, col, this->UnitIndex()));
    }
    void PostClear() override { posted.push_back(Clear(this->UnitIndex())); }
    // Swapping leaves the record empty, so one decoder can run through a whole table of cases
    // without a case seeing the texts of the one before.
    Posted Take() {
        Posted out;
        out.swap(posted);
        return out;
    }
    Posted posted;
};

class Decoders : public ::testing::Test {
protected:
    // Decodes an exact-size copy of msg (a read past the end shows under the sanitizers).
    template <class Decoder>
    Posted Decode(Recording<Decoder>& decoder, const Bytes& msg) {
        // An empty message still gets one byte of storage, but the decoder is told length 0 and so
        // must not read it.
        std::unique_ptr<uint8[]> exact(new uint8[msg.size() + (msg.empty() ? 1 : 0)]);
        std::copy(msg.begin(), msg.end(), exact.get());
        decoder.Handle(exact.get(), uint32(msg.size()));
        return decoder.Take();
    }
};

// Builds header, type, rest and the closing F7. Messages that are cut short or lack the F7 are
// written out byte by byte in the tables instead, because this helper adds the end itself.
Bytes Panel(uint8 type, const Bytes& rest, const Bytes& header = {0xF0, 0x00, 0x00, 0x66, 0x14}) {
    Bytes m = header;
    m.push_back(type);
    m.insert(m.end(), rest.begin(), rest.end());
    m.push_back(0xF7);
    return m;
}

// The letters repeat after 26, so a text cut or split at the wrong place differs from the expected
// one unless it is off by a multiple of 26.
Bytes Chars(size_t n, uint8 first = 'A') {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(uint8(first + i % 26));
    return b;
}

TEST_F(Decoders, ZoneTexts) {
    Recording<ZoneSysExDecoder> zone(1);
    struct Case {
        const char* what;
        Bytes msg;
        Posted out;
    };
    // The expected column is the zone number times 5: zone 3 gives 15 and zone 7 gives 35. A zone
    // with its full four characters is handed on with a space added, filling its five columns,
    // while a shorter one comes without it.
    const Case cases[] = {
        {"two full zones",
         {0xF0, 0, 0, 0x66, 0x05, 0, 0x10, 0, 'A', 'B', 'C', 'D', 1, 'E', 'F', 'G', 'H', 0xF7},
         {Text("ABCD ", 0, 0, 1), Text("EFGH ", 0, 5, 1)}},
        {"short zone", {0xF0, 0, 0, 0x66, 0x05, 0, 0x10, 3, 'A', 'B', 0xF7}, {Text("AB", 0, 15, 1)}},
        {"zone 8 skipped, 9 ends",
         {0xF0, 0, 0, 0x66, 0x05, 0, 0x10, 8, 'x', 'x', 'x', 'x', 7, 'W', 'X', 'Y', 'Z', 9, 0, 'Q', 0xF7},
         {Text("WXYZ ", 0, 35, 1)}},
        {"a low byte ends a text and is the next zone",
         {0xF0, 0, 0, 0x66, 0x05, 0, 0x10, 0, 'A', 2, 'B', 'C', 'D', 'E', 0xF7},
         {Text("A", 0, 0, 1), Text("BCDE ", 0, 10, 1)}},
        {"type 17", {0xF0, 0, 0, 0x66, 0x05, 0, 0x11, 0, 'A', 0xF7}, {}},
        {"type 18", {0xF0, 0, 0, 0x66, 0x05, 0, 0x12, 0, 'A', 0xF7}, {}},
        {"text cut by the end", {0xF0, 0, 0, 0x66, 0x05, 0, 0x10, 2, 'A', 'B'}, {Text("AB", 0, 10, 1)}},
        {"too short for the type", {0xF0, 0, 0, 0x66, 0x05, 0}, {}},
        {"other header", {0xF0, 0, 1, 0x66, 0x05, 0, 0x10, 0, 'A', 0xF7}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(zone, c.msg), c.out) << c.what;
    // A null pointer must be turned away even when the length claims there are bytes; MessageType
    // answers -1 for it.
    zone.Handle(nullptr, 10);
    EXPECT_TRUE(zone.Take().empty());
    EXPECT_EQ(zone.MessageType(nullptr, 8), -1);
}

TEST_F(Decoders, PanelTexts) {
    Recording<PanelSysExDecoder> panel(2);
    const Bytes chars112 = Chars(112);
    // The first byte is the position and the text follows it. With 112 characters from position 0,
    // row 0 gets the first 56 and row 1 is expected to get the 55 after them, so the last
    // character is not posted.
    Bytes pos0{0x00};
    pos0.insert(pos0.end(), chars112.begin(), chars112.end());
    const std::string all(chars112.begin(), chars112.end());

    Bytes pos10{10};
    const Bytes chars50 = Chars(50);
    pos10.insert(pos10.end(), chars50.begin(), chars50.end());

    // More than 112 characters: the reader stops at 112.
    Bytes pos0long{0x00};
    // The first 112 of these equal chars112, so the expected texts are the same as for the message
    // of exactly 112.
    const Bytes chars200 = Chars(200);
    pos0long.insert(pos0long.end(), chars200.begin(), chars200.end());

    struct Case {
        const char* what;
        Bytes msg;
        Posted out;
    };
    // Positions from 56 on belong to row 1 with 56 taken off: 0x3A is 58, which gives column 2. A
    // text starting in row 0 is split only for the long messages here: 50 characters from position
    // 10 would reach 60, yet they are expected as one text in row 0. An empty text is posted for
    // row 1 but not for row 0.
    const Case cases[] = {
        {"two rows", Panel(0x12, pos0), {Text(all.substr(0, 56), 0, 0, 2), Text(all.substr(56, 55), 1, 0, 2)}},
        {"at most 112 characters",
         Panel(0x12, pos0long),
         {Text(all.substr(0, 56), 0, 0, 2), Text(all.substr(56, 55), 1, 0, 2)}},
        {"position 56", Panel(0x12, {0x38, 'A', 'B'}), {Text("AB", 1, 0, 2)}},
        {"position 55 counts as 56", Panel(0x12, {0x37, 'A', 'B'}), {Text("AB", 1, 0, 2)}},
        {"second row, empty text", Panel(0x12, {0x3A}), {Text("", 1, 2, 2)}},
        {"position 10, 50 characters",
         Panel(0x12, pos10),
         {Text(std::string(chars50.begin(), chars50.end()), 0, 10, 2)}},
        {"first row, empty text posts nothing", Panel(0x12, {0x05}), {}},
        {"clear", Panel(0x08, {}), {Clear(2)}},
        {"other recognised type", Panel(0x0C, {0, 'A'}), {}},
        {"unknown type", Panel(0x02, {0, 'A'}), {}},
        {"only the first three header bytes count", Panel(0x12, {0x38, 'Z'}, {0xF0, 0, 0, 0, 0}), {Text("Z", 1, 0, 2)}},
        {"family header 15", Panel(0x12, {0x38, 'Y'}, {0xF0, 0, 0, 0x66, 0x15}), {Text("Y", 1, 0, 2)}},
        {"text without F7 stops at the end", {0xF0, 0, 0, 0x66, 0x14, 0x12, 0x38, 'A', 'B'}, {Text("AB", 1, 0, 2)}},
        {"no position byte", {0xF0, 0, 0, 0x66, 0x14, 0x12}, {}},
        {"shorter than the type", {0xF0, 0, 0, 0x66, 0x14}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(panel, c.msg), c.out) << c.what;
}

}  // namespace
