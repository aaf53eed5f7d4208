// Messages: typed fields, getters and defaults, the exact flattened bytes, reading
// flattened buffers back (malformed ones included) and the reply rules.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/XChunkPool.h"
#include "core/XHandleTable.h"
#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XPort.h"

namespace {

// Sizes the buffer from FlattenedSize, so a message that writes fewer or more bytes than it
// announces shows up in the comparisons made on the result. A failed Flatten is recorded with
// EXPECT, because gtest's ASSERT macros need a function that returns void; the bytes are returned
// even then.
std::vector<uint8> Flat(const XMessage& m) {
    std::vector<uint8> bytes(m.FlattenedSize());
    EXPECT_EQ(m.Flatten(bytes.data(), static_cast<uint32>(bytes.size())), 0);
    return bytes;
}

// Appends the low byte first, whatever the host's byte order: 0x706D7367 becomes 67 73 6D 70. The
// hand-built buffers depend on this matching what Flatten writes.
void Put32(std::vector<uint8>& b, uint32 v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8>(v >> (8 * i)));
}

// Copies instead of casting, since an offset into the bytes need not be aligned. The word is read
// in the host's order, so it agrees with Put32 on a little-endian host. The caller must make sure
// that off + 4 stays within the vector.
uint32 Get32(const std::vector<uint8>& b, size_t off) {
    uint32 v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

// One flattened entry, built by hand.
std::vector<uint8> Entry(const std::string& name, int32 type, uint32 itemSize, uint32 count,
                         const std::vector<uint8>& items, int32 sizeOverride = -1) {
    // Six words and one length byte come before the name, which is where the 25 in the size comes
    // from. The name has no terminator and the items follow it at once, so they may start at an
    // odd offset.
    std::vector<uint8> e;
    // An override of 0 or more replaces the stated size while the bytes stay as they are, which is
    // how the malformed cases lie about a length; 0 itself can be forced because the default is
    // -1. Without an override, "ab" with one 4-byte item gives 25 + 2 + 4 = 31.
    const uint32 size = sizeOverride >= 0 ? uint32(sizeOverride) : uint32(25 + name.size() + items.size());
    Put32(e, 0);
    // The size is written twice. The word at offset 4 is the allocated size, the one at offset 8
    // the size in use; a flattened entry has no spare room, so the two are equal.
    Put32(e, size);
    Put32(e, size);
    Put32(e, itemSize);
    Put32(e, count);
    Put32(e, uint32(type));
    // The name's length has one byte, so 255 characters is the most an entry can state. This is
    // the limit that AddersRefuseBadArgumentsWithoutChangingTheMessage checks from the outside.
    e.push_back(uint8(name.size()));
    e.insert(e.end(), name.begin(), name.end());
    e.insert(e.end(), items.begin(), items.end());
    return e;
}

// Builds the seven header words, 28 bytes, of a message with nothing set. The third word, at
// offset 8, is the handle of the source; the three words of all ones are the -1 that stands for no
// target token, reply port or reply token; the last word, at offset 24, holds the flags.
std::vector<uint8> Header(uint32 total, int32 what) {
    std::vector<uint8> h;
    Put32(h, total);
    Put32(h, uint32(what));
    Put32(h, 0);
    Put32(h, 0xFFFFFFFF);
    Put32(h, 0xFFFFFFFF);
    Put32(h, 0xFFFFFFFF);
    Put32(h, 0);
    return h;
}

// Joins the entries behind a header. The override changes the total that the header states, not
// the bytes that are there: two 31-byte entries need 28 + 62 = 90, and passing 79 makes the second
// one cross the stated end.
std::vector<uint8> Buffer(int32 what, const std::vector<std::vector<uint8>>& entries, int32 totalOverride = -1) {
    size_t total = 28;
    for (auto& e : entries) total += e.size();
    std::vector<uint8> b = Header(totalOverride >= 0 ? uint32(totalOverride) : uint32(total), what);
    for (auto& e : entries) b.insert(b.end(), e.begin(), e.end());
    return b;
}

TEST(Messages, NewMessageFlattensToTheBareHeader) {
    XMessage m(42);
    EXPECT_EQ(m.FlattenedSize(), 28u);
    const std::vector<uint8> expected = Header(28, 42);
    EXPECT_EQ(Flat(m), expected);
    // The address parts start at -1 and not at 0, because 0 is a port number that can be replied
    // to, as the cases of the next test show.
    XMessage none;
    EXPECT_EQ(none.what, 0);
    EXPECT_EQ(none.TargetToken(), -1);
    EXPECT_EQ(none.ReplyPort(), -1);
    EXPECT_EQ(none.ReplyToken(), -1);
    EXPECT_EQ(none.Flags(), 0u);
}

TEST(Messages, TheHeaderSaysWhichReplyAFlattenedMessageOwes) {
    // Only a message that came through a port with a reply wanted owes one, to a port that
    // exists as a number; the header's words are where their names say.
    struct Case {
        uint32 flags;
        int32 replyPort;
        bool owes;
    };
    // Both flags are needed together, and so is a port that is not negative. Port 0 counts as a
    // port, and being a reply itself does not free a message from owing one.
    const Case cases[] = {
        {kXMsgDelivered | kXMsgReplyWanted, 7, true},
        {kXMsgDelivered | kXMsgReplyWanted | kXMsgIsReply, 0, true},
        {kXMsgDelivered, 7, false},
        {kXMsgReplyWanted, 7, false},
        {kXMsgDelivered | kXMsgReplyWanted, -1, false},
    };
    for (const Case& c : cases) {
        XMessage m(42);
        m.AddInt32("value", 1);
        m.SetReplyAddress(c.replyPort, 9);
        m.SetFlags(c.flags);
        std::vector<uint8> bytes(m.FlattenedSize());
        ASSERT_EQ(m.Flatten(bytes.data(), uint32(bytes.size())), 0);
        // The flags are already in the bytes, so they can be taken off the message. Left on, a
        // message marked as delivered with a reply wanted would send its own reply to port 7 when
        // it is destroyed at the end of the round.
        m.SetFlags(0);
        int32 word = 0;
        std::memcpy(&word, bytes.data() + kXHeaderReplyPort, 4);
        EXPECT_EQ(word, c.replyPort);
        XReplyAddress owed{-1, -1};
        EXPECT_EQ(XMessage::OwedReplyAt(bytes.data(), bytes.size(), &owed), c.owes) << c.flags << " " << c.replyPort;
        if (c.owes) {
            EXPECT_EQ(owed.port, c.replyPort);
            EXPECT_EQ(owed.token, 9);
        }
        // One byte less than a header is refused in each case, also where the flags and the port
        // in the bytes would say that a reply is owed.
        EXPECT_FALSE(XMessage::OwedReplyAt(bytes.data(), kXMessageHeaderSize - 1, &owed));
    }
}

// Pins the wire format byte by byte. "s" was added last and stands first, since a new field goes
// to the front. Any change to these bytes breaks the reading of buffers that were flattened before
// it.
TEST(Messages, FlattensToExactBytesNewestFieldFirst) {
    XMessage m(XFourCC("pmsg"));
    ASSERT_EQ(m.AddInt32("ab", 5), 0);
    ASSERT_EQ(m.AddString("s", "hi"), 0);
    // An int32 entry with a two-character name: 25 + 2 + 4; a string entry with a
    // one-character name and a two-character text: 25 + 1 + 4 + 3.
    EXPECT_EQ(m.FlattenedSize(), 28u + 33u + 31u);
    // The total is 92 = 28 + 33 + 31, and the four-character code appears low byte first. The
    // string entry has item size 0, so its item carries a length word, 3 for "hi" with its
    // terminator; the int32 entry states item size 4 and needs no length word.
    const std::vector<uint8> expected = {
        92,
        0,
        0,
        0,
        0x67,
        0x73,
        0x6D,
        0x70,
        0,
        0,
        0,
        0,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0,
        0,
        0,
        0,
        // string entry
        0,
        0,
        0,
        0,
        33,
        0,
        0,
        0,
        33,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        1,
        0,
        0,
        0,
        13,
        0,
        0,
        0,
        1,
        's',
        3,
        0,
        0,
        0,
        'h',
        'i',
        0,
        // int32 entry
        0,
        0,
        0,
        0,
        31,
        0,
        0,
        0,
        31,
        0,
        0,
        0,
        4,
        0,
        0,
        0,
        1,
        0,
        0,
        0,
        4,
        0,
        0,
        0,
        2,
        'a',
        'b',
        5,
        0,
        0,
        0,
    };
    EXPECT_EQ(Flat(m), expected);
    // The first character lands in the highest byte of the number, which is why the flattened
    // bytes above show the code backwards.
    EXPECT_EQ(XFourCC("pmsg"), 0x706D7367);
}

TEST(Messages, NamesIgnoreCaseAndTypesKeepFieldsApart) {
    XMessage m;
    ASSERT_EQ(m.AddInt32("value", 5), 0);
    ASSERT_EQ(m.AddInt32("VALUE", 6), 0);
    // Type 0 asks for fields of any type. The two adds, spelled in different cases, made one field
    // with two items.
    EXPECT_EQ(m.CountFields(0), 1);
    EXPECT_EQ(m.CountItems(kXTypeInt32, "Value"), 2);
    EXPECT_EQ(m.GetInt32("value", 1), 6);
    // One entry with two 4-byte items: 25 + 5 for the header and the name, then 8. Two separate
    // fields would have cost a second 30 bytes.
    EXPECT_EQ(m.FlattenedSize(), 28u + 25u + 5u + 8u);

    ASSERT_EQ(m.AddString("value", "text"), 0);
    EXPECT_EQ(m.CountFields(0), 2);
    EXPECT_EQ(m.CountFields(kXTypeString), 1);
    EXPECT_STREQ(m.GetString("value"), "text");
    // The string field is newer and has the same name, yet it does not hide the int32 field: a
    // typed getter matches name and type together, and index 0 is still the first value added.
    EXPECT_EQ(m.GetInt32("value"), 5);
    EXPECT_NE(m.FindField("VaLuE", 0), nullptr);
    // A name that is merely the start of a field's name does not match, and a null name finds
    // nothing instead of being read.
    EXPECT_EQ(m.FindField("valu", 0), nullptr);
    EXPECT_EQ(m.FindField(nullptr, 0), nullptr);
}

// Only A to Z match their other case, at every length the names are compared in (byte by
// byte, a 4-byte and an 8-byte word at a time): bytes that differ in the case bit alone
// beside the letters ('@' and '`', '[' and '{') or past ASCII name other fields.
TEST(Messages, NamesFoldOnlyAToZAtEveryLength) {
    // The lengths 1, 3, 4, 7, 8, 16 and 17 cover names shorter than a word, names that fill words
    // exactly and names with bytes left over, so each way of comparing gets to see the last
    // character.
    for (const std::string base :
         {"a", "abc", "abcd", "abcdefg", "abcdefgh", "abcdefghijklmnop", "abcdefghijklmnopq"}) {
        // Each row gives the last character of the stored name, one that must still match it, and
        // one that must not. '[' and '{' are 0x5B and 0x7B, apart by 0x20 just as 'Q' and 'q' are,
        // so folding by that bit alone would confuse them. '\x11' differs from 'q' in the bits
        // 0x40 and 0x20, which catches a mask that drops too much.
        for (const auto& [mine, same, other] : {std::tuple<char, char, char>{'[', '[', '{'},
                                                {'@', '@', '`'},
                                                {'\xC9', '\xC9', '\xE9'},
                                                {'q', 'Q', '\x11'}}) {
            std::string name = base, upper = base, differs = base;
            // The arithmetic works because the base names consist of lower-case letters. It must
            // run before the last character is replaced, since that one may be no letter.
            for (char& c : upper) c = char(c - 'a' + 'A');
            name.back() = mine;
            upper.back() = same;
            differs.back() = other;
            SCOPED_TRACE(name);
            for (const bool flat : {false, true}) {
                XMessage m;
                ASSERT_EQ(m.AddInt32(name.c_str(), 1), 0);
                std::vector<uint8> bytes(m.FlattenedSize());
                ASSERT_EQ(m.Flatten(bytes.data(), uint32(bytes.size())), 0);
                // Declared after bytes, so it is destroyed first. That order matters because this
                // message reads the vector's storage directly, and the release function passed
                // below does nothing: the vector keeps the ownership.
                XMessage read;  // reading the entries in the flattened bytes
                int32 result = -1;
                bool outOfMemory = false;
                if (flat) {
                    ASSERT_TRUE(read.UnflattenInPlace(
                        bytes.data(), bytes.size(), [](const void*) {}, &result, &outOfMemory));
                }
                const XMessage& in = flat ? read : m;
                EXPECT_NE(in.FindField(upper.c_str(), 0), nullptr) << flat;
                EXPECT_EQ(in.FindField(differs.c_str(), 0), nullptr) << flat;
            }
        }
    }
}

TEST(Messages, EveryTypeIsAddedReadAndSurvivesARoundTrip) {
    XMessage inner(7);
    inner.AddInt32("deep", 99);
    // Its address is what counts, not its value. Pointers travel as 32-bit handles from
    // XHandleTable, and reading the message back in the same process turns the handle into the
    // same address.
    int anchor = 0;
    // The 0 in the middle would end a C string, so a reader that treated raw data as text would
    // lose the last byte.
    const uint8 raw[5] = {1, 2, 3, 0, 5};
    const int8 small = -3;
    const double dbl = 2.5;

    XMessage m(1234);
    ASSERT_EQ(m.AddBool("b", true), 0);
    ASSERT_EQ(m.AddData("i8", kXTypeInt8, &small, 1), 0);
    ASSERT_EQ(m.AddInt32("i", -77), 0);
    ASSERT_EQ(m.AddFloat("f", 1.25f), 0);
    ASSERT_EQ(m.AddDouble("d", dbl), 0);
    ASSERT_EQ(m.AddMessage("m", inner), 0);
    ASSERT_EQ(m.AddPointer("p", &anchor), 0);
    ASSERT_EQ(m.AddRect("r", XRect(1, 2, 3, 4)), 0);
    ASSERT_EQ(m.AddPoint("pt", XPoint(-5, 6)), 0);
    ASSERT_EQ(m.AddRGB("c", 10, 20, 30), 0);
    ASSERT_EQ(m.AddString("s", "hello"), 0);
    ASSERT_EQ(m.AddData("raw", kXTypeRaw, raw, 5), 0);
    m.SetSource(&anchor);
    m.SetTargetToken(11);
    m.SetReplyAddress(12, 13);
    // kXMsgDelivered is left out, so neither this message nor its copies or read-back versions owe
    // a reply, and their destructors post nothing to port 12. kXMsgReplySent is set to show
    // further down that it stays out of the flattened bytes.
    m.SetFlags(kXMsgReplyWanted | kXMsgIsReply | kXMsgReplySent);

    // Run on the original, on the read-back message and on the copies alike, so a value lost on
    // any of these ways fails here. An ASSERT in the lambda ends the lambda alone; the test goes
    // on after it.
    auto check = [&](const XMessage& x) {
        EXPECT_EQ(x.what, 1234);
        EXPECT_TRUE(x.GetBool("b"));
        EXPECT_EQ(x.GetInt8("i8"), -3);
        EXPECT_EQ(x.GetInt32("i"), -77);
        EXPECT_EQ(x.GetFloat("f"), 1.25f);
        const void* data = nullptr;
        int32 size = 0;
        // The double is checked through FindData and copied out with memcpy, because the data
        // pointer is not promised to be aligned for a double.
        ASSERT_EQ(x.FindData("d", kXTypeDouble, &data, &size), kXOk);
        ASSERT_EQ(size, 8);
        double d;
        std::memcpy(&d, data, 8);
        EXPECT_EQ(d, 2.5);
        XMessage out(0);
        ASSERT_EQ(x.FindMessage("m", &out), kXOk);
        EXPECT_EQ(out.what, 7);
        EXPECT_EQ(out.GetInt32("deep"), 99);
        EXPECT_EQ(x.GetPointer("p"), &anchor);
        EXPECT_EQ(x.GetRect("r"), XRect(1, 2, 3, 4));
        XPoint pt;
        EXPECT_EQ(x.FindPoint("pt", &pt), kXOk);
        EXPECT_EQ(pt, XPoint(-5, 6));
        // AddRGB takes three channels and stores a fully opaque colour, hence the 255.
        EXPECT_EQ(x.GetColor("c"), XColor(10, 20, 30, 255));
        EXPECT_STREQ(x.GetString("s"), "hello");
        ASSERT_EQ(x.FindData("raw", kXTypeRaw, &data, &size), kXOk);
        ASSERT_EQ(size, 5);
        EXPECT_EQ(std::memcmp(data, raw, 5), 0);
        EXPECT_EQ(x.CountFields(0), 12);
    };
    check(m);

    const std::vector<uint8> flat = Flat(m);
    EXPECT_EQ(Get32(flat, 8), XHandleTable::HandleOf(&anchor));
    EXPECT_EQ(Get32(flat, 24), uint32(kXMsgReplyWanted | kXMsgIsReply));  // 0x10000 never flattened
    XMessage back;
    ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), 0);
    check(back);
    EXPECT_EQ(back.Source(), &anchor);
    EXPECT_EQ(back.TargetToken(), 11);
    EXPECT_EQ(back.ReplyPort(), 12);
    EXPECT_EQ(back.ReplyToken(), 13);
    EXPECT_EQ(back.Flags(), uint32(kXMsgReplyWanted | kXMsgIsReply));
    EXPECT_EQ(back.FlattenedSize(), m.FlattenedSize());

    // The reader prepends: field order comes back reversed.
    const char* first = nullptr;
    const char* last = nullptr;
    int32 n1 = 0, n2 = 0;
    // Twelve fields have the indexes 0 to 11, so the first field of the original must be the last
    // of the one read back. FieldInfo gives a length with the name, and the strings are built from
    // it instead of relying on a terminator.
    ASSERT_TRUE(m.FieldInfo(0, &first, &n1, nullptr, nullptr));
    ASSERT_TRUE(back.FieldInfo(11, &last, &n2, nullptr, nullptr));
    EXPECT_EQ(std::string(first, size_t(n1)), std::string(last, size_t(n2)));

    // Copies are deep and equal.
    XMessage copy(m);
    check(copy);
    // The target starts with a field of its own, so the check for "gone" further down shows that
    // assignment replaces the fields instead of adding to them.
    XMessage assigned(5);
    assigned.AddInt32("gone", 1);
    assigned = m;
    check(assigned);
    EXPECT_EQ(assigned.CountItems(kXTypeInt32, "gone"), 0);
    // Assigning through a reference to the same object: an assignment that drops the old fields
    // before copying would lose them here.
    XMessage& same = assigned;
    assigned = same;
    check(assigned);
    // The copy flattens to the same bytes, so copying keeps the field order, unlike Unflatten,
    // which turns it round.
    EXPECT_EQ(Flat(copy), flat);
}

TEST(Messages, GettersAnswerDefaultsForMissingFieldsAndBadIndexes) {
    XMessage m;
    m.AddInt32("i", 3);
    m.AddString("s", "x");
    // One past the single item, one below the first, and one far outside. Getters answer the
    // default of their type for each of these, so callers get no sign of an error; the Find calls
    // below do report it.
    for (int32 index : {1, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(m.GetInt32("i", index), 0);
        EXPECT_STREQ(m.GetString("s", index), "");
    }
    EXPECT_FALSE(m.GetBool("none"));
    EXPECT_EQ(m.GetInt8("none"), 0);
    EXPECT_EQ(m.GetFloat("none"), 0.0f);
    EXPECT_EQ(m.GetPointer("none"), nullptr);
    EXPECT_EQ(m.GetRect("none"), XRect(0, 0, 0, 0));
    // The default colour is opaque black: alpha is 255 although the other channels are 0.
    EXPECT_EQ(m.GetColor("none"), XColor(0, 0, 0, 255));
    EXPECT_STREQ(m.GetString("none"), "");
    EXPECT_STREQ(m.GetString("i"), "");  // wrong type

    // On failure the two finders treat the caller's variable differently. FindPoint resets it to
    // 0, 0, while FindInt32 leaves the 17 as it was, so a caller may preset a default for the
    // latter but not for the former.
    XPoint p(9, 9);
    EXPECT_EQ(m.FindPoint("none", &p), kXErrFailed);
    EXPECT_EQ(p, XPoint(0, 0));
    int32 v = 17;
    EXPECT_EQ(m.FindInt32("i", &v, 1), kXErrFailed);
    EXPECT_EQ(v, 17);
    EXPECT_EQ(m.FindInt32("s", &v), kXErrFailed);
    EXPECT_EQ(m.CountItems(kXTypeBool, "none"), 0);
    XMessage out(5);
    out.AddInt32("keep", 1);
    EXPECT_EQ(m.FindMessage("none", &out), kXErrFailed);
}

TEST(Messages, AddersRefuseBadArgumentsWithoutChangingTheMessage) {
    XMessage m;
    m.AddInt32("i", 1);
    // Size and field count are compared with the state before the refused calls: an adder that
    // fails half way must not leave a field or an item behind.
    const uint32 size = m.FlattenedSize();
    const int32 x = 0;
    EXPECT_EQ(m.AddInt32(nullptr, 1), -1);
    EXPECT_EQ(m.AddString("s", nullptr), -1);
    EXPECT_EQ(m.AddData("d", kXTypeRaw, nullptr, 4), -1);
    // The field "i" already holds 4-byte items, and the items of a fixed-size field are found by
    // multiplying, so one of 2 bytes would shift those after it.
    EXPECT_EQ(m.AddData("i", kXTypeInt32, &x, 2), -1);  // fixed item size differs
    EXPECT_EQ(m.AddInt32(std::string(256, 'n').c_str(), 1), -1);
    EXPECT_EQ(m.FlattenedSize(), size);
    EXPECT_EQ(m.CountFields(0), 1);
    EXPECT_EQ(m.AddInt32(std::string(255, 'n').c_str(), 1), 0);
}

TEST(Messages, ItemsShorterThanTheirTypeAreNeverReadPast) {
    XMessage m;
    const uint8 two[2] = {1, 2};
    // AddData accepts an item that is too short for the type it is given, so the check has to be
    // made on reading: the getters compare the item's size with what the type needs and answer the
    // default.
    ASSERT_EQ(m.AddData("short", kXTypeInt32, two, 2), 0);
    ASSERT_EQ(m.AddData("rect", kXTypeRect, two, 2), 0);
    const char unterminated[2] = {'a', 'b'};
    // The false asks for an item with its own length word. The text has no terminator, and handing
    // out a pointer to it would let the caller run past the item, so FindString fails and
    // GetString answers an empty text.
    ASSERT_EQ(m.AddData("text", kXTypeString, unterminated, 2, false), 0);
    EXPECT_EQ(m.GetInt32("short"), 0);
    EXPECT_EQ(m.GetRect("rect"), XRect(0, 0, 0, 0));
    EXPECT_STREQ(m.GetString("text"), "");
    const char* t = nullptr;
    EXPECT_EQ(m.FindString("text", &t), kXErrFailed);
}

TEST(Messages, RawBytesAreOneFixedItemAndEmptyItemsStayReadable) {
    XMessage m;
    const uint8 bytes[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(m.AddData("raw", kXTypeRaw, bytes, 5), 0);
    EXPECT_EQ(m.FlattenedSize(), 28u + 25u + 3u + 5u);     // no length word
    EXPECT_EQ(m.AddData("raw", kXTypeRaw, bytes, 4), -1);  // another size is refused
    // An empty item cannot be a fixed-size one (size 0 marks variable items): it is kept
    // with its length word and reads back empty, before and after a round trip.
    ASSERT_EQ(m.AddData("none", kXTypeRaw, bytes, 0), 0);
    // The empty item made this a field of variable items, so the later 2-byte item fits, although
    // AddData is called here without asking for variable items.
    ASSERT_EQ(m.AddData("none", kXTypeRaw, bytes, 2), 0);
    XMessage back;
    const auto flat = Flat(m);
    ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), 0);
    for (const XMessage* msg : {&m, &back}) {
        const void* data = nullptr;
        // Starts at -1 so that the 0 expected for the empty item must have been written by
        // FindData.
        int32 size = -1;
        ASSERT_EQ(msg->FindData("none", kXTypeRaw, &data, &size, 0), kXOk);
        EXPECT_EQ(size, 0);
        ASSERT_EQ(msg->FindData("none", kXTypeRaw, &data, &size, 1), kXOk);
        EXPECT_EQ(size, 2);
        EXPECT_EQ(msg->FindData("none", kXTypeRaw, &data, &size, 2), kXErrFailed);
    }
}

TEST(Messages, ReplaceOverwritesAnItemOrAddsOne) {
    XMessage m;
    EXPECT_EQ(m.ReplaceRect("r", XRect(1, 1, 2, 2), 0), 0);  // adds
    EXPECT_EQ(m.ReplaceRect("r", XRect(3, 3, 4, 4), 0), 0);  // overwrites
    EXPECT_EQ(m.CountItems(kXTypeRect, "r"), 1);
    EXPECT_EQ(m.GetRect("r"), XRect(3, 3, 4, 4));
    // Index 4 does not leave a gap. There is one item, so the new one is appended and ends up at
    // index 1.
    EXPECT_EQ(m.ReplaceRect("r", XRect(5, 5, 6, 6), 4), 0);  // index outside: appended
    EXPECT_EQ(m.CountItems(kXTypeRect, "r"), 2);
    EXPECT_EQ(m.GetRect("r", 1), XRect(5, 5, 6, 6));
    EXPECT_EQ(m.ReplaceColor("c", XColor(1, 2, 3, 4), 0), 0);
    EXPECT_EQ(m.ReplaceColor("c", XColor(5, 6, 7, 8), 0), 0);
    EXPECT_EQ(m.CountItems(kXTypeColor, "c"), 1);
    EXPECT_EQ(m.GetColor("c"), XColor(5, 6, 7, 8));
}

TEST(Messages, VariableItemsAppendAndReadByIndex) {
    XMessage m;
    m.AddString("list", "one");
    m.AddString("LIST", "");
    m.AddString("list", "three");
    EXPECT_EQ(m.CountItems(kXTypeString, "list"), 3);
    EXPECT_STREQ(m.GetString("list", 0), "one");
    EXPECT_STREQ(m.GetString("list", 1), "");
    EXPECT_STREQ(m.GetString("list", 2), "three");
    // Each item costs a 4-byte length and its text with the terminator: 8 for "one", 5 for the
    // empty text, 10 for "three". With 28 for the header and 29 for the entry header and the name,
    // that makes 80 bytes.
    EXPECT_EQ(m.FlattenedSize(), 28u + 25u + 4u + (4 + 4) + (4 + 1) + (4 + 6));
    XMessage back;
    const auto flat = Flat(m);
    ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), 0);
    EXPECT_STREQ(back.GetString("list", 2), "three");
}

// Clear drops the fields and nothing else. A message can be emptied and filled again while its
// code and target stay in place.
TEST(Messages, ClearKeepsTheHeader) {
    XMessage m(9);
    m.SetTargetToken(4);
    m.AddInt32("a", 1);
    m.Clear();
    EXPECT_EQ(m.FlattenedSize(), 28u);
    EXPECT_EQ(m.CountFields(0), 0);
    EXPECT_EQ(m.what, 9);
    EXPECT_EQ(m.TargetToken(), 4);
}

TEST(Messages, FlattenNeedsRoom) {
    XMessage m;
    m.AddInt32("a", 1);
    // One byte less than needed: Flatten refuses as a whole instead of writing a part. A null
    // buffer is refused whatever size is claimed for it.
    std::vector<uint8> small(m.FlattenedSize() - 1);
    EXPECT_EQ(m.Flatten(small.data(), uint32(small.size())), -1);
    EXPECT_EQ(m.Flatten(nullptr, 1000), -1);
}

struct Malformed {
    // A label for the trace of a failing case; it has nothing to do with the message code that
    // XMessage also calls what.
    const char* what;
    std::vector<uint8> bytes;
};

TEST(Messages, MalformedBuffersAnswerMinusOneAndLeaveNoFields) {
    const std::vector<uint8> good = Entry("ab", kXTypeInt32, 4, 1, {5, 0, 0, 0});
    // The item claims 9 bytes while 3 follow its length word.
    std::vector<uint8> lengthPastEntry = Entry("s", kXTypeString, 0, 1, {9, 0, 0, 0, 'h', 'i', 0});
    // Each buffer breaks one rule a reader must check before it follows a size. Entry and Buffer
    // compute correct sizes, so the overrides carry the lie: 27 leaves 2 bytes after the 25 of the
    // entry header for an 8-character name, and 28 + 31 + 1 claims 60 bytes where 59 exist. Item
    // size 0x40000000 times 4 items is 2^32, which is 0 when cut to 32 bits.
    std::vector<Malformed> cases = {
        {"last entry runs past the total", Buffer(1, {good, good}, 28 + 31 + 20)},
        {"entry size 0", Buffer(1, {Entry("ab", 4, 4, 1, {5, 0, 0, 0}, 0)})},
        {"entry size below the entry header", Buffer(1, {Entry("ab", 4, 4, 1, {5, 0, 0, 0}, 10)})},
        {"entry size past the total", Buffer(1, {Entry("ab", 4, 4, 1, {5, 0, 0, 0}, 4000)})},
        {"name runs past the entry", Buffer(1, {Entry("abcdefgh", 4, 0, 0, {}, 27)})},
        {"fixed items do not fill the entry", Buffer(1, {Entry("ab", 4, 4, 2, {5, 0, 0, 0})})},
        {"huge fixed item count", Buffer(1, {Entry("ab", 4, 0x40000000, 4, {5, 0, 0, 0})})},
        {"variable item length past the entry", Buffer(1, {lengthPastEntry})},
        {"variable items count too high", Buffer(1, {Entry("s", 13, 0, 0x7FFFFFFF, {3, 0, 0, 0, 'h', 'i', 0})})},
        {"variable items end early", Buffer(1, {Entry("s", 13, 0, 1, {2, 0, 0, 0, 'h', 'i', 0})})},
        {"total below the header", Buffer(1, {}, 20)},
        {"total beyond the buffer", Buffer(1, {good}, 28 + 31 + 1)},
        {"a short tail after the last entry", Buffer(1, {good, {1, 2, 3}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a field and another code, so the checks below see both that the old field is
        // gone and that no field of the bad buffer was kept.
        XMessage m(77);
        m.AddInt32("old", 1);
        EXPECT_EQ(m.Unflatten(c.bytes.data(), c.bytes.size()), -1);
        EXPECT_EQ(m.CountFields(0), 0);
        EXPECT_EQ(m.FlattenedSize(), 28u);
        EXPECT_EQ(m.what, 1);  // header fields are taken from the buffer all the same
    }
    // Too short for a header, or null: the message is left alone.
    XMessage m(77);
    m.AddInt32("old", 1);
    const std::vector<uint8> tiny(27, 0);
    EXPECT_EQ(m.Unflatten(tiny.data(), tiny.size()), -1);
    EXPECT_EQ(m.Unflatten(nullptr, 100), -1);
    EXPECT_EQ(m.what, 77);
    EXPECT_EQ(m.GetInt32("old"), 1);
}

TEST(Messages, EveryTruncationAndCorruptionIsRefusedSafely) {
    XMessage m(3);
    m.AddString("name", "value");
    m.AddInt32("n", 4);
    m.AddRect("r", XRect(1, 2, 3, 4));
    XMessage inner(8);
    inner.AddString("x", "y");
    m.AddMessage("inner", inner);
    const std::vector<uint8> flat = Flat(m);
    // Each proper prefix is tried. Below 28 bytes there is no full header, and from there on the
    // stated total is larger than the bytes handed over, so the answer is -1 for each length.
    for (size_t len = 0; len < flat.size(); ++len) {
        // A vector of exactly the cut length, so that a read past the end leaves its heap block
        // and a memory checker can see it.
        std::vector<uint8> cut(flat.begin(), flat.begin() + long(len));
        XMessage r;
        EXPECT_EQ(r.Unflatten(cut.data(), cut.size()), -1) << len;
        EXPECT_EQ(r.CountFields(0), 0);
    }
    // Random corruption: whatever is accepted reads back without running past its bytes.
    std::mt19937 rng(1234);
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8> bad = flat;
        // One to four bytes are overwritten with random values. A value may equal the old one, so
        // a round can leave the bytes intact; the checks therefore allow for acceptance as well as
        // refusal.
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] = uint8(rng());
        XMessage r;
        if (r.Unflatten(bad.data(), bad.size()) == 0) {
            // Building the string walks to the terminator, so a text that was accepted without one
            // would be read past its end here.
            std::string s = r.GetString("name");
            XMessage in;
            (void)r.FindMessage("inner", &in);  // corrupted bytes: the field may be gone
            (void)r.GetRect("r");
            // Accepted fields cannot take up more room than the bytes they came from; a larger
            // size would mean that a corrupted length was believed.
            EXPECT_LE(r.FlattenedSize(), bad.size());
        } else {
            EXPECT_EQ(r.CountFields(0), 0);
        }
    }
}

TEST(Messages, EmbeddedMessageThatDoesNotReadBackIsCleared) {
    XMessage m;
    // The first word claims a total of 200 bytes in an item of 30, so the embedded message cannot
    // be read back. FindMessage then fails and also takes the fields out of the caller's message,
    // so old fields cannot be mistaken for the result.
    const uint8 junk[30] = {200, 0, 0, 0};
    m.AddData("inner", kXTypeMessage, junk, sizeof(junk), false);
    XMessage out(5);
    out.AddInt32("x", 1);
    EXPECT_EQ(m.FindMessage("inner", &out), kXErrFailed);
    EXPECT_EQ(out.CountFields(0), 0);
}

// --- reading in place ---

// A buffer a message may read in place: a heap copy that the release frees, so that the
// sanitizer build sees any read of it after its release. Counts the releases.
struct InPlaceBuffer {
    explicit InPlaceBuffer(const std::vector<uint8>& bytes) : data(new uint8[bytes.size() + 1]), length(bytes.size()) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    // Frees the bytes just when no release was counted. A message that reads them must therefore
    // let go before this object is destroyed: declare the message after the buffer, or in an inner
    // scope. Otherwise the bytes are freed here while the message still points to them, and its
    // own release would free them a second time.
    ~InPlaceBuffer() {
        if (releases == 0) delete[] data;
    }
    static void Release(const void* p) {
        ++releases;
        delete[] static_cast<const uint8*>(p);
    }
    uint8* data;
    size_t length;
    // One counter for all buffers, because the release function gets nothing but the pointer. A
    // test that compares the count sets it to 0 before it creates its buffer.
    static inline int releases = 0;
};

// Everything a reader can see of a message: its header, its fields in order, every
// lookup of the given names (in other cases too, by each type and by any) and its bytes.
std::string Seen(const XMessage& m, const std::vector<std::string>& names) {
    std::string s = std::to_string(m.what) + "/" + std::to_string(m.TargetToken()) + "/" +
                    std::to_string(m.ReplyToken()) + "/" + std::to_string(m.ReplyPort()) + "/" +
                    std::to_string(m.Flags()) + "/" + std::to_string(m.FlattenedSize()) + "|";
    // Type 0 counts fields of any type; the others are asked for one by one up to kXTypeRaw.
    for (int32 type = 0; type <= kXTypeRaw; ++type) s += std::to_string(m.CountFields(type)) + ",";
    // Runs from one below the first field to one past the last, so a FieldInfo that answers for an
    // index outside the range changes the text as well.
    for (int32 i = -1; i <= m.CountFields(0); ++i) {
        const char* name = nullptr;
        int32 length = 0, type = 0, count = 0;
        if (m.FieldInfo(i, &name, &length, &type, &count))
            s += "[" + std::string(name, size_t(length)) + " " + std::to_string(type) + " " + std::to_string(count) +
                 "]";
    }
    // The name is taken by value because the second variant turns it into upper case; the caller's
    // list must stay as it is.
    for (std::string name : names) {
        for (int variant = 0; variant < 2; ++variant) {
            if (variant == 1)
                for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            for (int32 type = 0; type <= kXTypeRaw; ++type) {
                s += "{" + name + " " + std::to_string(type) + " " + std::to_string(m.CountItems(type, name.c_str())) +
                     (m.FindField(name.c_str(), type) != nullptr ? "+" : "-");
                for (int32 index = -1; index <= 3; ++index) {
                    const void* data = nullptr;
                    int32 size = -1;
                    // A lookup that fails adds nothing, while one that succeeds adds its index and
                    // its bytes, so two messages that differ in what can be found give different
                    // texts.
                    if (m.FindData(name.c_str(), type, &data, &size, index) != kXOk) continue;
                    s += " " + std::to_string(index) + ":" +
                         std::string(static_cast<const char*>(data), static_cast<size_t>(size));
                }
                s += "}";
            }
        }
    }
    // The flattened bytes also bring in the order of the fields and the words of the header that
    // the calls above do not ask for.
    const std::vector<uint8> bytes = Flat(m);
    return s + std::string(bytes.begin(), bytes.end());
}

// Shared by the makers of random messages and by Seen, so what was added is also what is asked
// for. The names include the empty one and one longer than two 8-byte words.
const std::vector<std::string> kNames = {"", "a", "value", "Value2", "x_1", "a much longer field name"};

// A message of random fields: every type, repeated names in other cases and types, items
// added to existing fields, empty and long items.
XMessage RandomMessage(std::mt19937& rng) {
    XMessage m{int32(rng())};
    m.SetTargetToken(int32(rng() % 5) - 1);
    m.SetReplyAddress(int32(rng() % 5) - 1, int32(rng() % 5) - 1);
    m.SetFlags(rng() % 8);
    const int fields = int(rng() % 12);
    for (int i = 0; i < fields; ++i) {
        std::string name = kNames[rng() % kNames.size()];
        // About a third of the names are turned into upper case, so later adds often meet a field
        // whose name differs in case alone.
        if (rng() % 3 == 0)
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        switch (rng() % 8) {
            // The results of the adds are ignored on purpose: a repeated name can be refused, for
            // instance raw data of another size than the field holds. The message is still a valid
            // one, and the tests work from what it ended up with.
            case 0: m.AddInt32(name.c_str(), int32(rng())); break;
            case 1: m.AddBool(name.c_str(), rng() % 2 == 0); break;
            case 2: m.AddRect(name.c_str(), XRect(int32(rng() % 9), 1, 2, int32(rng() % 9))); break;
            case 3: m.AddString(name.c_str(), std::string(rng() % 300, char('a' + rng() % 26)).c_str()); break;
            case 4: m.AddColor(name.c_str(), XColor(uint8(rng()), 2, 3, 4)); break;
            case 5: m.AddDouble(name.c_str(), double(rng())); break;
            case 6: {
                const std::vector<uint8> raw(rng() % 40, uint8(rng()));
                // Half of the raw fields are asked for with a fixed item size and half with length
                // words, so both layouts occur.
                m.AddData(name.c_str(), kXTypeRaw, raw.data(), int32(raw.size()), rng() % 2 == 0);
                break;
            }
            default: {
                XMessage inner{int32(rng())};
                inner.AddInt32("deep", int32(rng()));
                m.AddMessage(name.c_str(), inner);
                break;
            }
        }
    }
    return m;
}

// The same change to both messages, chosen by step.
void Change(XMessage& m, int step, std::mt19937& rng) {
    // The name, and for the replacing steps an index, are drawn from rng. Two calls make the same
    // change if their generators are in the same state, so a caller with two messages has to pass
    // a copy of the generator for the second.
    const std::string name = kNames[rng() % kNames.size()];
    switch (step) {
        case 0: m.AddInt32(name.c_str(), 7); break;
        case 1: m.AddString(name.c_str(), "more"); break;
        case 2: m.ReplaceRect(name.c_str(), XRect(9, 9, 9, 9), int32(rng() % 3)); break;
        case 3: m.ReplaceColor(name.c_str(), XColor(1, 1, 1, 1), int32(rng() % 3)); break;
        default: m.Clear(); break;
    }
}

TEST(MessagesInPlace, ReadInPlaceAnswersAsTheCopyingReaderOnRandomMessages) {
    std::mt19937 rng(20261217);
    for (int round = 0; round < 800; ++round) {
        const XMessage original = RandomMessage(rng);
        const std::vector<uint8> flat = Flat(original);
        // The copying reader is the reference here: what it answers is what the reader in place
        // has to answer, so this test needs no expected values of its own.
        XMessage slow(5);
        ASSERT_EQ(slow.Unflatten(flat.data(), flat.size()), 0);

        InPlaceBuffer::releases = 0;
        InPlaceBuffer buffer(flat);
        XMessage fast(5);
        // Both outputs start with the opposite of what is expected, so an UnflattenInPlace that
        // forgets to write one of them fails.
        int32 result = -1;
        bool outOfMemory = true;
        ASSERT_TRUE(fast.UnflattenInPlace(buffer.data, buffer.length, &InPlaceBuffer::Release, &result, &outOfMemory));
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(outOfMemory);
        ASSERT_EQ(Seen(fast, kNames), Seen(slow, kNames)) << "round " << round;
        EXPECT_EQ(InPlaceBuffer::releases, 0);

        // A copy and an assignment have fields of their own, which outlive the block.
        const int step = int(rng() % 7);
        if (step == 5) {
            XMessage copy(fast);
            XMessage assigned;
            assigned = fast;
            // Clearing ends the reading in place and frees the block, so the copies are inspected
            // after their source's memory is gone. Since slow is cleared too, a fresh message read
            // from flat serves for the comparison.
            fast.Clear();
            slow.Clear();
            EXPECT_EQ(InPlaceBuffer::releases, 1);
            XMessage fromSlow;
            ASSERT_EQ(fromSlow.Unflatten(flat.data(), flat.size()), 0);
            EXPECT_EQ(Seen(copy, kNames), Seen(fromSlow, kNames));
            EXPECT_EQ(Seen(assigned, kNames), Seen(fromSlow, kNames));
            continue;
        }
        if (step == 6) {
            // Reading another buffer lets the first go.
            const std::vector<uint8> other = Flat(RandomMessage(rng));
            // The block is let go as soon as the message takes in other bytes, without waiting for
            // its destruction.
            ASSERT_EQ(fast.Unflatten(other.data(), other.size()), 0);
            ASSERT_EQ(slow.Unflatten(other.data(), other.size()), 0);
            EXPECT_EQ(InPlaceBuffer::releases, 1);
            EXPECT_EQ(Seen(fast, kNames), Seen(slow, kNames));
            continue;
        }
        // Changed, the message holds fields of its own and answers as the other does; it
        // keeps the block until its fields go.
        std::mt19937 same = rng;
        Change(fast, step, rng);
        Change(slow, step, same);
        // Of these five steps only Clear drops the fields and with them the block. After an add or
        // a replace the block stays, because pointers handed out earlier may still point into it.
        EXPECT_EQ(InPlaceBuffer::releases, step == 4 ? 1 : 0);
        ASSERT_EQ(Seen(fast, kNames), Seen(slow, kNames)) << "round " << round << " step " << step;
        // A second change meets a message that already holds fields of its own, or an emptied one,
        // which is another path than the first change after reading in place.
        Change(fast, 0, rng);
        Change(slow, 0, same);
        EXPECT_EQ(Seen(fast, kNames), Seen(slow, kNames));
    }
}

// A message's fields as a plain list, newest first, with the rules of AddData spelled out:
// a name is compared without regard to case, character by character, and a field that gets
// another item moves to the front (its entry is made again, one item larger).
struct PlainField {
    // Keeps the spelling of the first add; items added later under another case do not change it.
    std::string name;
    uint32 itemSize;  // 0: items of their own sizes
    std::vector<std::vector<uint8>> items;
};

// Deliberately the simplest comparison, as a yardstick for the faster one in the message. The
// casts matter, because tolower is undefined for negative values that a plain char may hold.
bool SameNamePlain(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The pointer leads into the vector, so it is invalid once a field has been inserted or erased.
// Names are unique in the list, so the first match is the sole one.
PlainField* FindPlain(std::vector<PlainField>& fields, const std::string& name) {
    for (PlainField& f : fields)
        if (SameNamePlain(f.name, name)) return &f;
    return nullptr;
}

// The flattened bytes of the plain list.
std::vector<uint8> FlatPlain(int32 what, const std::vector<PlainField>& fields) {
    // Renders the list in its own order, which is newest first, the order Flatten uses. The type
    // is kXTypeRaw throughout because the test that uses it adds nothing else.
    std::vector<std::vector<uint8>> entries;
    for (const PlainField& f : fields) {
        std::vector<uint8> items;
        for (const auto& item : f.items) {
            // Only items of their own sizes get a length word; where the entry states a common
            // size, the items stand back to back.
            if (f.itemSize == 0) Put32(items, uint32(item.size()));
            items.insert(items.end(), item.begin(), item.end());
        }
        entries.push_back(Entry(f.name, kXTypeRaw, f.itemSize, uint32(f.items.size()), items));
    }
    return Buffer(what, entries);
}

TEST(Messages, NamesAndItemsOfEveryLengthAnswerAsAPlainListDoes) {
    // Names of 1 to 40 characters from a few letters (so that names of one length often
    // differ in one place only, or in case only) and items of 0 to 150 bytes: every field
    // found, every item read, the flattened bytes, and the same read back in place.
    std::mt19937 rng(17122026);
    const std::string letters = "aAbB_1";
    const auto randomName = [&] {
        std::string name(1 + rng() % 40, ' ');
        for (char& c : name) c = letters[rng() % letters.size()];
        return name;
    };
    // Asks the message and the list the same questions. Items 0 to 2 are read one by one; a field
    // can hold more than three, and those are covered by the comparison of the flattened bytes.
    const auto lookups = [&](const XMessage& m, std::vector<PlainField>& plain, const std::vector<std::string>& asked) {
        for (const std::string& name : asked) {
            const PlainField* f = FindPlain(plain, name);
            EXPECT_EQ(m.CountItems(kXTypeRaw, name.c_str()), f != nullptr ? int32(f->items.size()) : 0) << name;
            for (int32 index = 0; index <= 2; ++index) {
                const void* data = nullptr;
                int32 size = -1;
                const bool found = m.FindData(name.c_str(), kXTypeRaw, &data, &size, index) == kXOk;
                const bool expected = f != nullptr && size_t(index) < f->items.size();
                ASSERT_EQ(found, expected) << name << " " << index;
                if (!found) continue;
                const std::vector<uint8>& item = f->items[size_t(index)];
                ASSERT_EQ(size, int32(item.size()));
                // For an empty item the data pointer is not looked at, since its value means
                // nothing when the size is 0.
                EXPECT_TRUE(item.empty() || std::memcmp(data, item.data(), item.size()) == 0) << name << " " << index;
            }
        }
    };
    for (int round = 0; round < 400; ++round) {
        XMessage m(round);
        std::vector<PlainField> plain;
        std::vector<std::string> asked;
        const int adds = 1 + int(rng() % 8);
        for (int k = 0; k < adds; ++k) {
            // Now and then another item for a field there is, named in another case.
            std::string name = !plain.empty() && rng() % 3 == 0 ? plain[rng() % plain.size()].name : randomName();
            if (rng() % 2 == 0)
                for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            std::vector<uint8> item(rng() % 151);
            for (uint8& b : item) b = uint8(rng());
            const bool fixed = rng() % 2 == 0;
            const uint8 none = 0;  // an empty item still needs its data pointer
            const int32 added =
                m.AddData(name.c_str(), kXTypeRaw, item.empty() ? &none : item.data(), int32(item.size()), fixed);
            PlainField* f = FindPlain(plain, name);
            // The one case that must be refused: a field with a common item size gets an item of
            // another size, an empty one included. A field of variable items accepts each size,
            // even if a fixed one is asked for.
            if (f != nullptr && f->itemSize != 0 && f->itemSize != item.size()) {
                EXPECT_EQ(added, -1);
            } else {
                ASSERT_EQ(added, 0) << name << " " << item.size();
                // Used for a name that is not in the list yet. An empty item asked for as fixed
                // gets item size 0, so the field starts with length words: 0 as a common size
                // could not be told from that mark.
                PlainField field{name, fixed && !item.empty() ? uint32(item.size()) : 0, {}};
                if (f != nullptr) {
                    // The existing field wins over the new one, with its spelling and its item
                    // size. It is copied before the erase, because f points to the element that
                    // goes away; the insert at the front then gives it the place of the newest
                    // field.
                    field = *f;
                    plain.erase(plain.begin() + (f - plain.data()));
                }
                field.items.push_back(item);
                plain.insert(plain.begin(), field);
            }
            // Asked for as added, in the other case, and with one character changed.
            asked.push_back(name);
            std::string other = name;
            for (char& c : other)
                c = char(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
            asked.push_back(other);
            std::string changed = name;
            // The new letter may equal the old one or produce the name of another field. That does
            // no harm, as the expected answer comes from the plain list and not from how the name
            // was made.
            changed[rng() % changed.size()] = letters[rng() % letters.size()];
            asked.push_back(changed);
        }
        asked.push_back(randomName());
        lookups(m, plain, asked);
        const std::vector<uint8> flat = Flat(m);
        // One comparison covers field order, spelling, item sizes, counts and length words,
        // because the expected bytes are built by hand and not by the message's own code.
        ASSERT_EQ(flat, FlatPlain(round, plain)) << "round " << round;

        InPlaceBuffer buffer(flat);
        XMessage fast;
        int32 result = -1;
        bool outOfMemory = true;
        ASSERT_TRUE(fast.UnflattenInPlace(buffer.data, buffer.length, &InPlaceBuffer::Release, &result, &outOfMemory));
        lookups(fast, plain, asked);
        // Read back, the fields stand in the opposite order.
        EXPECT_EQ(Flat(fast), FlatPlain(round, std::vector<PlainField>(plain.rbegin(), plain.rend())));
    }
}

TEST(Messages, TypedAddersAnswerAsAddDataOfTheirBytes) {
    // Each typed adder beside AddData of the same bytes, on messages that start empty, with
    // fields, or read in place: the same answer and the same bytes after every add. Names
    // repeat in other cases (the item joins the field there is, or is refused for its size),
    // and some are missing or too long.
    std::mt19937 rng(1712);
    const std::string tooLong(256, 'n');
    for (int round = 0; round < 300; ++round) {
        // The buffers outlive the messages that read them in place (and release them).
        std::unique_ptr<InPlaceBuffer> typedBytes, plainBytes;
        XMessage typed{int32(round)};
        XMessage plain{int32(round)};
        // The rounds take turns with three kinds of start: 0 leaves both messages empty, 1 gives
        // both the same random fields, 2 lets both read the same bytes in place.
        if (round % 3 == 1) {
            typed = RandomMessage(rng);
            plain = typed;
        }
        if (round % 3 == 2) {
            const std::vector<uint8> start = Flat(RandomMessage(rng));
            // Each message gets a block of its own although the content is the same, because each
            // one releases what it reads; one shared block would be freed twice.
            typedBytes = std::make_unique<InPlaceBuffer>(start);
            plainBytes = std::make_unique<InPlaceBuffer>(start);
            int32 result = -1;
            bool outOfMemory = true;
            ASSERT_TRUE(typed.UnflattenInPlace(typedBytes->data, typedBytes->length, &InPlaceBuffer::Release, &result,
                                               &outOfMemory));
            ASSERT_TRUE(plain.UnflattenInPlace(plainBytes->data, plainBytes->length, &InPlaceBuffer::Release, &result,
                                               &outOfMemory));
        }
        const int adds = 1 + int(rng() % 6);
        for (int k = 0; k < adds; ++k) {
            std::string name = kNames[rng() % kNames.size()];
            if (rng() % 2 == 0)
                for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            // About one name in ten is null and one in ten of the rest has 256 characters, one
            // more than an entry can hold. Both kinds must be refused by the typed adder just as
            // by AddData.
            const char* text = rng() % 10 == 0 ? nullptr : rng() % 10 == 0 ? tooLong.c_str() : name.c_str();
            const int32 a = int32(rng()), b = int32(rng() % 100), c = int32(rng() % 100), d = int32(rng());
            int32 fromTyped = 0, fromPlain = 0;
            switch (rng() % 8) {
                case 0: {
                    // A bool is stored as one byte, 1 or 0.
                    const uint8 v = a % 2 == 0 ? 1 : 0;
                    fromTyped = typed.AddBool(text, v != 0);
                    fromPlain = plain.AddData(text, kXTypeBool, &v, 1);
                    break;
                }
                case 1:
                    fromTyped = typed.AddInt32(text, a);
                    fromPlain = plain.AddData(text, kXTypeInt32, &a, 4);
                    break;
                case 2: {
                    const float v = float(a);
                    fromTyped = typed.AddFloat(text, v);
                    fromPlain = plain.AddData(text, kXTypeFloat, &v, 4);
                    break;
                }
                case 3: {
                    const double v = double(a) / 3;
                    fromTyped = typed.AddDouble(text, v);
                    fromPlain = plain.AddData(text, kXTypeDouble, &v, 8);
                    break;
                }
                case 4: {
                    // A pointer is stored as its 4-byte handle, not as an address, so the plain
                    // side has to ask XHandleTable for the handle of null first.
                    const uint32 handle = XHandleTable::HandleOf(nullptr);
                    fromTyped = typed.AddPointer(text, nullptr);
                    fromPlain = plain.AddData(text, kXTypePointer, &handle, 4);
                    break;
                }
                case 5: {
                    // A rectangle is four 32-bit numbers in the order in which the constructor
                    // takes them, 16 bytes in all; a point is the first two of such numbers in the
                    // same manner.
                    const int32 v[4] = {a, b, c, d};
                    fromTyped = typed.AddRect(text, XRect(a, b, c, d));
                    fromPlain = plain.AddData(text, kXTypeRect, v, 16);
                    break;
                }
                case 6: {
                    const int32 v[2] = {a, b};
                    fromTyped = typed.AddPoint(text, XPoint(a, b));
                    fromPlain = plain.AddData(text, kXTypePoint, v, 8);
                    break;
                }
                default: {
                    const uint8 v[4] = {uint8(a), uint8(b), uint8(c), uint8(d)};
                    fromTyped = typed.AddColor(text, XColor(v[0], v[1], v[2], v[3]));
                    fromPlain = plain.AddData(text, kXTypeColor, v, 4);
                    break;
                }
            }
            ASSERT_EQ(fromTyped, fromPlain) << "round " << round << " add " << k;
            // Compared after each add and not just at the end, so a difference is reported at the
            // call that caused it, and a refused add is shown to have left both messages alike.
            ASSERT_EQ(Flat(typed), Flat(plain)) << "round " << round << " add " << k;
        }
        EXPECT_EQ(Seen(typed, kNames), Seen(plain, kNames)) << "round " << round;
    }
}

TEST(MessagesInPlace, TextReadBeforeAChangeStaysReadableWhileItsFieldLives) {
    // As with fields of the message's own: a text found before another field is added or
    // replaced stays where it was; the block goes once, with the message.
    XMessage m(1);
    m.AddString("name", "first");
    m.AddRect("r", XRect(1, 2, 3, 4));
    InPlaceBuffer::releases = 0;
    {
        InPlaceBuffer buffer(Flat(m));
        XMessage fast;
        int32 result = -1;
        ASSERT_TRUE(fast.UnflattenInPlace(buffer.data, buffer.length, &InPlaceBuffer::Release, &result, nullptr));
        // Found under another case, and pointing into the block itself. The AddInt32 that follows
        // makes the message take fields of its own, so the pointer stays good only because the
        // block is kept until the message goes.
        const char* name = fast.GetString("NAME");
        ASSERT_EQ(fast.AddInt32("n", 3), 0);
        ASSERT_EQ(fast.ReplaceRect("r", XRect(5, 6, 7, 8)), 0);
        EXPECT_STREQ(name, "first");
        EXPECT_EQ(fast.GetRect("r"), XRect(5, 6, 7, 8));
        EXPECT_EQ(InPlaceBuffer::releases, 0);
    }
    // The message is destroyed before the buffer, since it was declared after it. Its release
    // raises the count to 1, and the buffer's destructor then leaves the memory alone.
    EXPECT_EQ(InPlaceBuffer::releases, 1);
}

TEST(MessagesInPlace, WithoutMemoryAChangeFailsWholeAndACopyIsMarked) {
    // The large field needs the heap once the message takes fields of its own; the heap
    // refuses: the change fails and leaves the message reading its block, the copy is
    // marked and counted as not whole.
    XMessage m(1);
    const std::string large(300, 'x');
    m.AddString("large", large.c_str());
    m.AddInt32("value", 5);
    const std::vector<uint8> flat = Flat(m);
    InPlaceBuffer::releases = 0;
    InPlaceBuffer buffer(flat);
    XMessage fast;
    int32 result = -1;
    ASSERT_TRUE(fast.UnflattenInPlace(buffer.data, buffer.length, &InPlaceBuffer::Release, &result, nullptr));
    const std::string before = Seen(fast, kNames);
    // Empties the pool first, so that memory kept from earlier tests cannot serve the requests
    // below and the refusing heap is really asked.
    XChunkPool::TrimAll();
    // The count belongs to the class and may already include copies lost elsewhere, so the test
    // compares with this value instead of with 0.
    const int64 lost = XMessage::LostCopies();
    // From here the next heap request fails, until -1 switches this off again. The calls in
    // between keep their results in variables, and the checks run once the heap works.
    XChunkPool::FailHeapAfter(0);
    const int32 added = fast.AddInt32("more", 1);
    // A constructor has no result to return, so a copy that could not get its memory says so
    // through CopyFailed and the class-wide count.
    XMessage copy(fast);
    XChunkPool::FailHeapAfter(-1);
    EXPECT_EQ(added, -1);
    EXPECT_EQ(InPlaceBuffer::releases, 0);
    EXPECT_EQ(Seen(fast, kNames), before);
    EXPECT_TRUE(copy.CopyFailed());
    EXPECT_EQ(XMessage::LostCopies(), lost + 1);

    // The same copy and the same add succeed now, which shows that the failure left nothing behind
    // in the source message.
    XMessage whole(fast);
    EXPECT_FALSE(whole.CopyFailed());
    EXPECT_EQ(Flat(whole), Flat(fast));
    EXPECT_EQ(fast.AddInt32("more", 1), 0);
    EXPECT_EQ(InPlaceBuffer::releases, 0);
    EXPECT_EQ(fast.GetInt32("more"), 1);
    EXPECT_STREQ(fast.GetString("large"), large.c_str());
}

TEST(MessagesInPlace, BytesThatCannotBeReadInPlaceAreReadAsUnflattenReadsThem) {
    const std::vector<uint8> four = {4, 0, 0, 0};
    std::vector<uint8> linked = Entry("n", kXTypeInt32, 4, 1, four);
    linked[0] = 1;  // a link slot that is not 0
    std::vector<uint8> roomy = Entry("n", kXTypeInt32, 4, 1, four);
    roomy[4] = 99;  // an allocated size beyond the entry
    // The first two entries are sound but for a word that matters to a reader that uses the
    // entries where they lie; the rest break the layout itself. The expected answer is not written
    // down here, it is whatever Unflatten gives for the same bytes.
    const std::vector<std::vector<uint8>> cases = {
        Buffer(1, {linked}),
        Buffer(1, {roomy}),
        Buffer(1, {Entry("n", kXTypeInt32, 4, 2, four)}),           // items do not fill the entry
        Buffer(1, {Entry("n", kXTypeInt32, 4, 1, four, 0)}),        // an empty entry
        Buffer(1, {Entry("n", kXTypeInt32, 4, 1, four)}, 20),       // total below the header
        Buffer(1, {Entry("n", kXTypeInt32, 4, 1, four)}, 500),      // total beyond the buffer
        Buffer(1, {Entry("s", kXTypeString, 0, 1, {9, 0, 0, 0})}),  // an item past its entry
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        XMessage slow;
        const int32 expected = slow.Unflatten(cases[i].data(), cases[i].size());
        XMessage fast;
        // Starts at 7, which neither reader answers, so a result that was not written is noticed.
        int32 result = 7;
        bool outOfMemory = true;
        // False means that the message did not keep the bytes, so they stay the caller's. Calling
        // Release here would delete storage that belongs to the vectors in cases.
        EXPECT_FALSE(
            fast.UnflattenInPlace(cases[i].data(), cases[i].size(), &InPlaceBuffer::Release, &result, &outOfMemory))
            << i;
        EXPECT_EQ(result, expected) << i;
        EXPECT_FALSE(outOfMemory);
        EXPECT_EQ(Seen(fast, kNames), Seen(slow, kNames)) << i;
    }
    // Random corruption of a well-formed message: whatever either reader accepts, both do.
    std::mt19937 rng(99);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8> bad = Flat(RandomMessage(rng));
        // Between one and three bytes are overwritten in each round, since the limit is drawn
        // again before each pass and lies between 1 and 3.
        for (int k = 0; k < 1 + int(rng() % 3); ++k) bad[rng() % bad.size()] = uint8(rng());
        XMessage slow;
        const int32 expected = slow.Unflatten(bad.data(), bad.size());
        InPlaceBuffer::releases = 0;
        InPlaceBuffer buffer(bad);
        int32 result = 7;
        {
            // The scope ends the message before the buffer. If the bytes were kept, the message
            // has released them by then; if not, the count is still 0 and the buffer frees them
            // itself.
            XMessage fast;
            const bool kept =
                fast.UnflattenInPlace(buffer.data, buffer.length, &InPlaceBuffer::Release, &result, nullptr);
            EXPECT_EQ(result, expected);
            // Keeping the bytes implies success, but not the other way round: bytes that cannot be
            // used in place may still have been read by copying, with result 0 and kept false.
            if (kept) {
                EXPECT_EQ(result, 0);
            }
            EXPECT_EQ(Seen(fast, kNames), Seen(slow, kNames)) << i;
        }
    }
}

// --- replies ---

class PortReader {
public:
    // Owns one port for the length of a test. The tests use one reader as the inbox a message is
    // posted to and another as the place where replies arrive.
    PortReader() : port(CreatePort("replies", 255)) {}
    ~PortReader() { DeletePort(port); }
    // The next message waiting in the port, or none.
    bool Next(XMessage& out) {
        // The block read from the port is a flattened message. A block that does not unflatten
        // also gives false, so a true answer means that out holds a complete message.
        std::vector<uint8> buf;
        int32 len = 0;
        if (ReadPortBlock(port, nullptr, buf, &len, 0) != 0) return false;
        return out.Unflatten(buf.data(), size_t(len)) == 0;
    }
    int32 port;
};

TEST(Messages, AnUnansweredMessageRepliesOnceWhenDestroyed) {
    PortReader replies;
    PortReader inbox;
    XMessage original(500);
    // The arguments are the port, the target token 3, the reply port and the reply token 44. The
    // token comes back as the target token of the reply, which lets the sender tell whom it is
    // for.
    ASSERT_EQ(original.PostToPort(inbox.port, 3, replies.port, 44), kXOk);
    // The delivered and reply-wanted marks belong to the bytes that were sent. If they stayed on
    // the original, it would owe a reply as well and the port would get a second one.
    EXPECT_EQ(original.Flags(), 0u);  // flags put back
    EXPECT_EQ(original.ReplyPort(), replies.port);
    {
        // Left unanswered, so the end of this scope is what sends kXMsgNoReply. A sender that
        // waits for a reply is thus not left waiting when the receiver drops the message.
        XMessage received;
        ASSERT_TRUE(inbox.Next(received));
        EXPECT_EQ(received.Flags(), uint32(kXMsgDelivered | kXMsgReplyWanted));
        EXPECT_EQ(received.TargetToken(), 3);
        EXPECT_TRUE(received.OwesReply());
    }
    XMessage reply;
    ASSERT_TRUE(replies.Next(reply));
    EXPECT_EQ(reply.what, kXMsgNoReply);
    EXPECT_EQ(reply.TargetToken(), 44);
    EXPECT_TRUE(reply.Flags() & kXMsgIsReply);
    // Nothing more is in the port: one received message causes one reply.
    EXPECT_FALSE(replies.Next(reply));
}

TEST(Messages, AnAnsweredMessageSendsNothingMore) {
    PortReader replies;
    PortReader inbox;
    XMessage original(500);
    EXPECT_EQ(kXOk, original.PostToPort(inbox.port, -1, replies.port, 7));
    {
        XMessage received;
        ASSERT_TRUE(inbox.Next(received));
        XMessage answer(600);
        answer.AddInt32("result", 1);
        // Answering settles the debt, so the second SendReply fails and the destructor at the end
        // of the scope sends nothing. The answer's own flags are put back after sending, just as
        // with a posted message, and it does not come to owe a reply itself.
        EXPECT_EQ(received.SendReply(&answer), 0);
        EXPECT_EQ(received.SendReply(&answer), -1);  // only once
        EXPECT_EQ(answer.Flags(), 0u);
    }
    XMessage reply;
    ASSERT_TRUE(replies.Next(reply));
    EXPECT_EQ(reply.what, 600);
    EXPECT_EQ(reply.GetInt32("result"), 1);
    EXPECT_FALSE(replies.Next(reply));
}

TEST(Messages, MessagesThatOweNothingNeverReply) {
    PortReader replies;
    PortReader inbox;
    {
        // Has a valid reply port and asks for a reply, but lacks the delivered mark that coming
        // through a port gives. Both SendReply and the destructor must stay silent, and the empty
        // port at the end of the test confirms it.
        XMessage local(1);
        local.SetReplyAddress(replies.port, 1);
        local.SetFlags(kXMsgReplyWanted);  // never came through a port
        XMessage answer(2);
        EXPECT_EQ(local.SendReply(&answer), -1);
    }
    {
        XMessage noReply(1);
        // With -1 as the reply port no reply is wanted, so the received message is marked as
        // delivered but owes nothing, and sending a code back is refused.
        EXPECT_EQ(kXOk, noReply.PostToPort(inbox.port, -1, -1, -1));
        XMessage received;
        ASSERT_TRUE(inbox.Next(received));
        EXPECT_FALSE(received.OwesReply());
        EXPECT_EQ(received.SendReplyCode(5), -1);
    }
    XMessage reply;
    EXPECT_FALSE(replies.Next(reply));
}

// --- the value types that messages carry ---

// Stands in for the toolkit's rectangle (left, top, width, height; inclusive corners).
struct InclusiveRect {
    // The last pixel column and row are part of the rectangle, hence the - 1: left 10 with width
    // 20 gives right 29.
    InclusiveRect(int32 l, int32 t, int32 w, int32 h) : left(l), top(t), right(l + w - 1), bottom(t + h - 1) {}
    int32 left, top, right, bottom;
};

TEST(Geometry, RectangleOperations) {
    XRect r;
    EXPECT_FALSE(r.IsValid());  // the default rectangle is empty
    EXPECT_EQ(&r.Set(10, 20, 30, 60), &r);
    EXPECT_EQ(r, XRect(10, 20, 30, 60));
    EXPECT_EQ(r.Height(), 40);
    // Height is the distance between the two edges without adding 1, and it stays positive when
    // top and bottom are exchanged.
    EXPECT_EQ(XRect(0, 50, 0, 10).Height(), 40);  // absolute difference
    // All four edges belong to the rectangle, so 30, 60 is inside and one step beyond is not.
    for (auto [x, y, inside] : std::vector<std::tuple<int, int, bool>>{{10, 20, true},
                                                                       {30, 60, true},
                                                                       {10, 60, true},
                                                                       {30, 20, true},
                                                                       {9, 20, false},
                                                                       {31, 60, false},
                                                                       {20, 61, false}}) {
        EXPECT_EQ(r.Contains(x, y), inside) << x << "," << y;
    }
    // The conversion passes left, top, width and height. The width is 30 - 10 = 20, so the
    // inclusive right edge becomes 10 + 20 - 1 = 29, one less than the right edge of r.
    const InclusiveRect q = r.ToQRect<InclusiveRect>();
    EXPECT_EQ(q.left, 10);
    EXPECT_EQ(q.top, 20);
    EXPECT_EQ(q.right, 29);
    EXPECT_EQ(q.bottom, 59);
    r.MoveToOrigin();
    EXPECT_EQ(r, XRect(0, 0, 20, 40));

    XRect out(1, 1, 1, 1);
    // Rectangles that share just an edge do intersect, and the result may have no width: here both
    // sides are at 10.
    EXPECT_TRUE(XRect::Intersection(XRect(0, 0, 10, 10), XRect(10, 0, 20, 10), out));
    EXPECT_EQ(out, XRect(10, 0, 10, 10));
    EXPECT_FALSE(XRect::Intersection(XRect(0, 0, 10, 10), XRect(11, 0, 20, 10), out));
    // Without an intersection the output keeps the result of the call before.
    EXPECT_EQ(out, XRect(10, 0, 10, 10));
    // Takes the larger left and top and the smaller right and bottom without asking whether they
    // meet: 8 from one rectangle and 5 from the other give edges in reversed order. Intersection
    // is the call that reports an empty result.
    XRect(0, 0, 5, 5).Intersect(out, XRect(8, 8, 9, 9));
    EXPECT_EQ(out, XRect(8, 8, 5, 5));  // no emptiness test
    XRect u;
    // The result covers the two arguments; the value that u had before plays no part.
    u.Union(XRect(0, 5, 10, 10), XRect(-5, 0, 3, 20));
    EXPECT_EQ(u, XRect(-5, 0, 10, 20));
    XRect inner(0, 0, 40, 20);
    // Keeps the size and moves the rectangle: (100 - 40) / 2 = 30 from the left and (50 - 20) / 2
    // = 15 from the top.
    XRect::CenterIn(inner, XRect(0, 0, 100, 50));
    EXPECT_EQ(inner, XRect(30, 15, 70, 35));
    XRect big(0, 0, 200, 20);
    // Centring 200 in 100 would put the left edge at -50. It is held at 0, so the rectangle sticks
    // out on the right, while the vertical position is centred as usual.
    XRect::CenterIn(big, XRect(0, 0, 100, 50));
    EXPECT_EQ(big, XRect(0, 15, 200, 35));  // not left of 0
}

TEST(Geometry, ColourOperations) {
    XColor c;
    const uint8 bytes[4] = {1, 2, 3, 4};
    c.SetBytes(bytes);
    EXPECT_EQ(c, XColor(1, 2, 3, 4));
    XColor d;
    d = c;
    EXPECT_EQ(d, c);
    XColor& same = d;
    d = same;
    EXPECT_EQ(d, XColor(1, 2, 3, 4));

    // The shift is shortened for the three channels together. 230 has room for 25 of the 50, so
    // each channel rises by 25. In the same way 30 allows the darker shift just 30 below, and
    // alpha stays as it is.
    XColor b(230, 100, 10);
    b.AdjustBrightness(50);
    EXPECT_EQ(b, XColor(255, 125, 35));
    XColor e(30, 100, 200, 7);
    e.AdjustBrightness(-50);
    EXPECT_EQ(e, XColor(0, 70, 170, 7));
    // Scaling, unlike shifting, caps each channel by itself: 200 becomes 300 and is held at 255,
    // while 100 reaches its full 150.
    XColor s(200, 100, 0, 9);
    s.ScalePercent(150);
    EXPECT_EQ(s, XColor(255, 150, 0, 9));
    XColor n(200, 100, 0);
    // The sign of the percentage is dropped: -50 gives the same as 50 would, half of each channel.
    n.ScalePercent(-50);
    EXPECT_EQ(n, XColor(100, 50, 0));
    // The factor is the share of the colour that remains, the rest being grey 127: 0.6 * 245 + 0.4
    // * 127 = 197.8, cut to 197. At 0 just the grey is left, and alpha passes through unchanged.
    EXPECT_EQ(XColor::TowardGrey(XColor(245, 245, 245, 255), 0.6f), XColor(197, 197, 197, 255));
    EXPECT_EQ(XColor::TowardGrey(XColor(10, 20, 30, 40), 0.0f), XColor(127, 127, 127, 40));
    XColor out;
    // A factor above 1 counts as 1, so the result is the second colour. At 0.5 alpha is blended
    // like the other channels, and 127.5 is cut to 127.
    BlendColor(out, XColor(0, 0, 0, 0), XColor(200, 100, 50, 255), 2.0f);
    EXPECT_EQ(out, XColor(200, 100, 50, 255));
    BlendColor(out, XColor(0, 0, 0, 0), XColor(200, 100, 50, 255), 0.5f);
    EXPECT_EQ(out, XColor(100, 50, 25, 127));
}

// Shades move red, green and blue by one amount, capped so the hue survives at the ends.
TEST(Geometry, ShadesKeepTheHueWithinTheRange) {
    struct Case {
        XColor in;
        int32 by;
        XColor darker, lighter;
    };
    // In the second row the smallest channel, 30, limits the darker shift to 30, and the largest,
    // 220, limits the lighter one to 35. As the three channels move by the same amount, their
    // differences stay the same; the first row also shows that alpha is not touched.
    const Case cases[] = {
        {{100, 120, 140, 7}, 50, {50, 70, 90, 7}, {150, 170, 190, 7}},
        {{30, 200, 220}, 50, {0, 170, 190}, {65, 235, 255}},      // capped by the smallest / largest channel
        {{0, 80, 255}, 100, {0, 80, 255}, {0, 80, 255}},          // a channel at each end: no shift either way
        {{196, 196, 196}, 60, {136, 136, 136}, {255, 255, 255}},  // lighter by 59 only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DarkerBy(c.in, c.by), c.darker) << int(c.in.red);
        EXPECT_EQ(LighterBy(c.in, c.by), c.lighter) << int(c.in.red);
    }
    // Each channel is scaled by itself, and 10 becomes 5; alpha keeps its 3.
    EXPECT_EQ(AtPercent(XColor(200, 100, 10, 3), 50), XColor(100, 50, 5, 3));
}

}  // namespace
