// Input state: mouse buttons and position from the toolkit's source, modifiers from the keys
// or from their stand-in parameters.
#include <gtest/gtest.h>

#include "models/XInputState.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XRect.h"

namespace {

// Answers from plain fields that a test changes between calls, so each query sees the state set
// just before it.
struct FakeSource : XInputSource {
    XPoint MousePosition() override { return position; }
    // Button 1 reads left and every other number reads right.
    bool IsMouseButtonDown(int32 button) override { return button == 1 ? left : right; }
    bool IsKeyDown(XModifierKey key) override {
        return (key == XModifierKey::Shift && shift) || (key == XModifierKey::Alt && alt) ||
               (key == XModifierKey::Control && control);
    }
    XPoint position{0, 0};
    bool left = false, right = false, shift = false, alt = false, control = false;
};

// Installs a source for one block. Declare it after the source: locals are destroyed in reverse
// order, so the null goes back in before the source itself is gone.
struct SourceScope {
    explicit SourceScope(XInputSource* s) { SetInputSource(s); }
    ~SourceScope() { SetInputSource(nullptr); }
};

}  // namespace

TEST(InputState, NoSourceMeansNothingHeld) {
    EXPECT_EQ(GetMouseButtons(), 0);
    EXPECT_EQ(GetMousePosition(), XPoint(0, 0));
    EXPECT_FALSE(IsShiftDown());
    EXPECT_FALSE(IsAltDown());
    EXPECT_FALSE(IsControlDown());
}

TEST(InputState, MouseButtonsRightFirst) {
    FakeSource source;
    SourceScope scope(&source);
    struct Case {
        bool left, right;
        int32 buttons;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 2}};
    // Both buttons held give 2, the same as the right one alone, so the result is a button number
    // and not a sum of bits, which would be 3.
    for (const Case& c : cases) {
        source.left = c.left;
        source.right = c.right;
        EXPECT_EQ(GetMouseButtons(), c.buttons) << c.left << c.right;
    }
    source.position = XPoint(640, 480);
    EXPECT_EQ(GetMousePosition(), XPoint(640, 480));
}

TEST(InputState, ParameterStandsInForTheKey) {
    FakeSource source;
    SourceScope scope(&source);
    XNumericParam shift;
    ASSERT_TRUE(shift.Register("dca\\shift"));
    EXPECT_FALSE(IsShiftDown());
    shift.SetValue(1.0, true);
    EXPECT_TRUE(IsShiftDown());  // no key held
    shift.SetValue(0.0, true);
    EXPECT_FALSE(IsShiftDown());
    // The parameter is still registered at 0 here, so a zero parameter must not mask a held key.
    source.shift = true;
    EXPECT_TRUE(IsShiftDown());  // follows the key again
    source.shift = false;
    EXPECT_FALSE(IsControlDown());
    source.control = true;
    EXPECT_TRUE(IsControlDown());
}

TEST(InputState, ParameterRegisteredLaterIsFoundAndAGoneOneIsForgotten) {
    // Asked before the parameter exists, so a lookup that remembered its failure would miss the
    // one registered below.
    EXPECT_FALSE(IsAltDown());
    {
        XNumericParam alt;
        ASSERT_TRUE(alt.Register("dca\\alt"));
        alt.SetValue(1.0, true);
        EXPECT_TRUE(IsAltDown());
    }
    // The parameter held 1 when it was destroyed and no source is set, so a true here could only
    // come from its stale value.
    EXPECT_FALSE(IsAltDown());  // the destroyed parameter is not read again
}

TEST(InputState, RectangleValues) {
    XRect empty;
    EXPECT_FALSE(empty.IsValid());
    XRect r(10, 20, 30, 40);
    EXPECT_TRUE(r.IsValid());
    // The four corners and one inner point: the right and bottom edges, 30 and 40, belong to the
    // rectangle.
    for (auto [x, y] : {std::pair{10, 20}, {30, 20}, {10, 40}, {30, 40}, {20, 30}})
        EXPECT_TRUE(r.Contains(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{9, 20}, {31, 20}, {10, 19}, {10, 41}})
        EXPECT_FALSE(r.Contains(x, y)) << x << "," << y;
    XRect copy;
    copy = r;
    XRect& alias = copy;
    copy = alias;  // self-assignment keeps the values
    EXPECT_EQ(copy, r);
}
