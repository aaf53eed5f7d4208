// The text label's model: its template flags under each edition's rule for a missing
// "trackmouse", the drag that steps, the auto-show rule and the pending layout.
#include "models/XTextViewModel.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/XMessage.h"
#include "core/XParam.h"

// Each row configures a fresh model and reads the flags back, so no state passes from one row to
// the next.
TEST(TextViewModel, ReadsItsTemplate) {
    struct Case {
        const char* name;
        const char* style;  // null: no "style"
        int track;          // -1: no "trackmouse"
        bool bound;
        bool missingTrackClears;
        bool trackBefore;
        bool opaque, tracks, autoShow, multiline;
    };
    const Case cases[] = {
        {"nothing given", nullptr, -1, false, false, false, false, false, false, false},
        {"trackmouse on", nullptr, 1, false, false, false, false, true, false, false},
        {"a missing trackmouse clears (qt)", nullptr, -1, false, true, true, false, false, false, false},
        {"a missing trackmouse keeps (juce)", nullptr, -1, false, false, true, false, true, false, false},
        {"style words, bound", "autoshow, multiline,nonTransparent", -1, true, false, false, true, false, true, true},
        {"autoshow needs a parameter", "AUTOSHOW", -1, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        XTextViewModel m;
        // The two "missing trackmouse" rows need the flag to be on beforehand. From a new model,
        // whose flag is off, clearing and keeping would both end as false.
        if (c.trackBefore) {
            XMessage on;
            on.AddBool("trackmouse", true);
            m.Configure(on, false, false);
        }
        XMessage attrs;
        if (c.style) attrs.AddString("style", c.style);
        // With -1 the field is left out altogether, which is not the same as a false value: only a
        // missing field brings missingTrackClears into play.
        if (c.track >= 0) attrs.AddBool("trackmouse", c.track == 1);
        // Configure answers whether the label is opaque. Among these rows only the one with
        // "nonTransparent" in its style expects true.
        EXPECT_EQ(m.Configure(attrs, c.bound, c.missingTrackClears), c.opaque) << c.name;
        EXPECT_EQ(m.TracksMouse(), c.tracks) << c.name;
        EXPECT_EQ(m.IsAutoShow(), c.autoShow) << c.name;
        EXPECT_EQ(m.IsMultiline(), c.multiline) << c.name;
        EXPECT_FALSE(m.DrawsShadow()) << c.name;
    }
    XTextViewModel m;
    XMessage shadow;
    shadow.AddBool("drawShadow", true);
    // missingTrackClears is true in both calls here, yet the shadow survives the second one, so
    // that rule does not reach drawShadow.
    m.Configure(shadow, false, true);
    EXPECT_TRUE(m.DrawsShadow());
    m.Configure(XMessage(), false, true);
    EXPECT_TRUE(m.DrawsShadow()) << "a missing drawShadow keeps the flag";
}

TEST(TextViewModel, DragStepsOnlyWhileATrackingLabelIsPressed) {
    XTextViewModel m;
    XMessage attrs;
    attrs.AddBool("trackmouse", true);
    m.Configure(attrs, false, false);

    EXPECT_FALSE(m.Press(XPoint(5, 5), 2, true)) << "only the left button";
    EXPECT_FALSE(m.Press(XPoint(5, 5), 1, false)) << "not while disabled";
    std::vector<int32> steps;
    const auto step = [&](int32 by) { steps.push_back(by); };
    m.DragTo(XPoint(9, 1), nullptr, 1.0f, true, step);
    EXPECT_TRUE(steps.empty()) << "no drag without a press";

    ASSERT_TRUE(m.Press(XPoint(5, 5), 1, true));
    EXPECT_TRUE(m.IsDragging());
    // A tall label without a parameter takes the sideways move while it moves up or down.
    m.DragTo(XPoint(8, 4), nullptr, 1.0f, true, step);
    m.DragTo(XPoint(10, 4), nullptr, 1.0f, true, step);  // no vertical move: nothing
    m.DragTo(XPoint(9, 6), nullptr, 1.0f, true, step);   // from the last point, not the press
    // The first step is 8 - 5 = 3. The level move to x = 10 steps nothing but still becomes the
    // last point, so the final step is 9 - 10 = -1. Measured from x = 8 it would be 1, and from
    // the press 4.
    EXPECT_EQ(steps, (std::vector<int32>{3, -1}));
    m.Release();
    EXPECT_FALSE(m.IsDragging());
    m.DragTo(XPoint(0, 0), nullptr, 1.0f, true, step);
    EXPECT_EQ(steps.size(), 2u);

    XTextViewModel still;
    EXPECT_FALSE(still.Press(XPoint(1, 1), 1, true)) << "a label that does not track";
}

TEST(TextViewModel, OwnChangesAutoShowAndLayout) {
    // These addresses point at no object. IsOwnChange may only compare them, since reading through
    // either would be undefined behaviour.
    XParam* bound = reinterpret_cast<XParam*>(0x10);
    XParam* other = reinterpret_cast<XParam*>(0x20);
    EXPECT_TRUE(XTextViewModel::IsOwnChange(kXParamChanged, bound, bound));
    EXPECT_TRUE(XTextViewModel::IsOwnChange(kXParamChangedApproved, bound, bound));
    EXPECT_FALSE(XTextViewModel::IsOwnChange(kXParamChanged, other, bound));
    // Two null pointers are equal, but a label without a parameter must not take a change as its
    // own.
    EXPECT_FALSE(XTextViewModel::IsOwnChange(kXParamChanged, nullptr, nullptr));
    EXPECT_FALSE(XTextViewModel::IsOwnChange(kXParamChanged + 7, bound, bound));

    XTextViewModel m;
    XMessage attrs;
    attrs.AddString("style", "autoshow,multiline");
    m.Configure(attrs, true, true);
    // Of the two change messages only the approved one shows the label, although IsOwnChange
    // accepts both.
    EXPECT_TRUE(m.ShowsAfter(kXParamChangedApproved));
    EXPECT_FALSE(m.ShowsAfter(kXParamChanged));

    EXPECT_FALSE(m.NeedsLayout());
    // On a multiline label a text change leaves a layout pending until LaidOut is called;
    // Configure alone does not request one.
    m.LabelChanged();
    EXPECT_TRUE(m.NeedsLayout());
    m.LaidOut();
    EXPECT_FALSE(m.NeedsLayout());

    XTextViewModel single;
    single.LabelChanged();
    EXPECT_FALSE(single.NeedsLayout()) << "a one-line label is never laid out";
}
