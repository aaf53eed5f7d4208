// The framework's code vocabulary: every named message, pulse and raster code keeps the
// value that templates, peers and the other edition know it by.
#include <gtest/gtest.h>

#include <set>

#include "core/XMessageCodes.h"
#include "core/XRasterOps.h"
#include "platform/Threads.h"

namespace {

// One row of the tables below: a constant's spelling, its compiled value and the number it must
// equal. CODE fills the first two from a single token, so the name printed on failure cannot drift
// from the constant checked. The expected number is written out separately, so changing a constant
// without its row fails the test.
struct NamedCode {
    const char* name;
    int32 code;
    // Wider than code, so the literal is stored unwrapped. A code with its top bit set would
    // therefore need a negative number here: 0xFF000001 stays 4278190081 and would not equal the
    // int32 value -16777215.
    int64 value;
};

// clang-format off
#define CODE(name, value) NamedCode{#name, name, value}
// clang-format on

const NamedCode kMessages[] = {
    CODE(kXMsgParamChange, 0x706D7367),
    CODE(kXMsgQuit, 10000005),
    CODE(kXMsgCloseRequested, 10000006),
    CODE(kXMsgToggleFullScreen, 10000025),
    CODE(kXMsgViewCommand, 10000027),
    CODE(kXMsgQuitRequest, 10000033),
    CODE(kXMsgEndLoop, 10000034),
    CODE(kXMsgShowWindow, 10000043),
    CODE(kXMsgHideWindow, 10000044),
    CODE(kXMsgCloseWindow, 10000045),
    CODE(kXMsgDocumentOpen, 20000008),
    CODE(kXMsgDocumentNew, 20000009),
    CODE(kXMsgDocumentOpenUntitled, 20000010),
    CODE(kXMsgEditCommit, 20000012),
    CODE(kXMsgEditSelection, 20000013),
    CODE(kXMsgListSelection, 20000014),
    CODE(kXMsgListDoubleClick, 20000015),
    CODE(kXMsgNoReply, 20000017),
    CODE(kXMsgDocumentResult, 20000018),
    CODE(kXMsgRunCommand, 20000025),
    CODE(kXMsgMasterTimePosition, 1001506),
    CODE(kXMsgJoystickDown, 1003005),
    CODE(kXMsgJoystickUp, 1003006),
    CODE(kXMsgEditFinished, 1004000),
    CODE(kXMsgStepUp, 1004001),
    CODE(kXMsgStepDown, 1004002),
    CODE(kXMsgEntryRequest, 1004004),
    CODE(kXMsgPotTapped, 1004005),
    CODE(kXMsgTextViewTap, 1004006),
    CODE(kXMsgLCDChar, 1004007),
    CODE(kXMsgLCDRowText, 1004008),
    CODE(kXMsgLCDText, 1004009),
    CODE(kXMsgLCDClear, 1004010),
    CODE(kXMsgDialogOK, 1500),
    CODE(kXMsgDialogCancel, 1501),
    CODE(kXMsgLabel, 0x6C61626C),             // 'labl'
    CODE(kXMsgSoftFocus, 0x66706368),         // 'fpch'
    CODE(kXMsgLCDCols, 0x636F6C73),           // 'cols'
    CODE(kXMsgLCDTextWidth, 0x74657857),      // 'texW'
    CODE(kXMsgHaltBlinking, 0x626C6E6B),      // 'blnk'
    CODE(kXMsgSetEditText, 0x74657874),       // 'text'
    CODE(kXMsgPopupValue, 0x706D766C),        // 'pmvl'
    CODE(kXMsgRemovePulse, 0x72656D54),       // 'remT'
    CODE(kXMsgOperationsUpdate, 0x6F667570),  // 'ofup'
};

// Kept apart from the messages because pulse codes may repeat: the first three rows all hold 10,
// which the uniqueness test would reject.
const NamedCode kPulses[] = {
    CODE(kXPulseBlink, 10),
    CODE(kXPulseCaret, 10),
    CODE(kXPerfPulseCode, 10),
    CODE(kXScrollBarRepeatPulse, 66),
    CODE(kXImageScrollCheckPulse, 100),
    CODE(kXImageScrollRepeatPulse, 101),
    CODE(kXPulseButtonRepeat, 1001),
    CODE(kXPulseTouchRepeat, 4001),
    CODE(kLCDLitPulse, 0x006C6974),          // 'lit' in the low three bytes
    CODE(kXPulseTextAutoShow, 0x74784153),   // 'txAS'
    CODE(kXPulseFieldStep, 0x74784944),      // 'txID'
    CODE(kXScrollMarqueePulse, 0x6D617271),  // 'marq'
};

#undef CODE

}  // namespace

TEST(MessageCodes, EveryNameKeepsItsValue) {
    // Widening the code keeps both sides signed 64-bit, and EXPECT lets the loop go on to report
    // every mismatch by name.
    for (const NamedCode& c : kMessages) EXPECT_EQ(int64{c.code}, c.value) << c.name;
    for (const NamedCode& c : kPulses) EXPECT_EQ(int64{c.code}, c.value) << c.name;
}

TEST(MessageCodes, NoTwoMessagesShareACode) {
    std::set<int32> seen;
    // insert yields false in second when the code is already present, so the name printed is the
    // later row of a clashing pair.
    for (const NamedCode& c : kMessages) EXPECT_TRUE(seen.insert(c.code).second) << c.name;
}

TEST(MessageCodes, FourCharacterCodesReadFromLeftToRight) {
    // The first character lands in the highest byte: p, m, s, g are 70, 6D, 73, 67. As a
    // static_assert, this also requires XFourCC to work at compile time.
    static_assert(XFourCC("pmsg") == 0x706D7367);
    EXPECT_EQ(XFourCC("ABCD"), 0x41424344);
    // A high first character gives a negative 32-bit code, as the flattened form holds it.
    EXPECT_EQ(XFourCC("\xFF\x00\x00\x01"), static_cast<int32>(0xFF000001u));
    // A leading zero byte must count as a character, not end the string, giving 00 6C 69 74.
    EXPECT_EQ(XFourCC("\0lit"), 0x006C6974);
}

TEST(MessageCodes, RasterOperationsAndTheEndlessWait) {
    EXPECT_EQ(kXRasterSrcCopy, 0xCC0020);
    EXPECT_EQ(kXRasterMergeCopy, 0xC000CA);
    EXPECT_EQ(platform::kInfinite, 0xFFFFFFFFu);
}
