// The view tree: template attributes and sticky defaults, show rules, the child list,
// frames and resize masks, hidden counts, coordinate conversions and regions.
#include "qt/views/XView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "QtTestApp.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XPerfMonitor.h"
#include "qt/views/XFont.h"
#include "qt/views/XRegion.h"

namespace {

// Builds XView trees without a host window, feeds them template attributes through Configure() or
// calls them directly, and reads the results back from the views. The template defaults are static
// to XView, so a Configure() in one test would reach views of the next; the fixture therefore
// resets them before and after each test. A root lives on the stack and destroys the children made
// with new below it. Region tests call UpdateRegions() first, since the regions they read exist
// only after it.
class Views : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::QtApp();
        XView::ResetTemplateDefaults();
    }
    void TearDown() override { XView::ResetTemplateDefaults(); }
};

XMessage Attrs() {
    return XMessage(0);
}

// Walks from the first child along the sibling links, which gives the order front to back.
// AddChild puts a view at the front, so adding a and then b yields {b, a}.
std::vector<XView*> ChildOrder(const XView& parent) {
    std::vector<XView*> out;
    for (XView* c = parent.FirstChild(); c; c = c->NextSibling()) out.push_back(c);
    return out;
}

TEST_F(Views, TemplateDefaultsAreSticky) {
    XMessage first = Attrs();
    first.AddColor("forecolor", XColor(255, 0, 0, 255));
    first.AddColor("backcolor", XColor(0, 0, 255, 255));
    first.AddColor("textcolor", XColor(0, 255, 0, 255));
    first.AddString("font", "tahoma,12,1,0,0");
    first.AddString("textjustify", "center");
    XView a;
    a.Configure(first);

    XView b;
    // The message is empty, so the colours, justification and font read below can only come from
    // the defaults that configuring a left behind.
    b.Configure(Attrs());
    EXPECT_EQ(b.ForeColor(), XColor(255, 0, 0, 255));
    EXPECT_EQ(b.BackColor(), XColor(0, 0, 255, 255));
    EXPECT_EQ(b.TextColor(), XColor(0, 255, 0, 255));
    EXPECT_EQ(b.Justification(), 1);
    // The font text reads as face, size, bold, italic, underline. The registry hands out the same
    // pointer for the same five values, so the tests compare fonts by address.
    XFont* tahoma = XFontRegistry::GetFont("tahoma", 12, true, false, false);
    EXPECT_EQ(a.Font(), tahoma);
    EXPECT_EQ(b.Font(), tahoma);
    // A view built after the template reads its font from the default too.
    XView c;
    EXPECT_EQ(c.Font(), tahoma);

    // An unknown justification word keeps the view's value and makes that the default.
    XMessage odd = Attrs();
    odd.AddString("textjustify", "Right");
    XView d;
    d.SetJustification(2);
    // The default is still 1 here, from "center". The word "Right" is not recognised, so d keeps
    // its own 2 and writes that over the default, which is why both checks expect 2.
    d.Configure(odd);
    EXPECT_EQ(d.Justification(), 2);
    EXPECT_EQ(XView::DefaultJustification(), 2);
}

TEST_F(Views, DefaultsBeforeAnyTemplate) {
    XView v;
    EXPECT_EQ(v.Frame(), XRect(0, 0, 0, 0));
    EXPECT_EQ(v.ResizeMask(), kResizeLeft | kResizeTop);
    EXPECT_EQ(v.ColorKey(), XColor(255, 0, 255, 255));
    EXPECT_EQ(v.AlphaFactor(), 255);
    // This holds only because SetUp() reset the defaults; a font attribute configured earlier
    // would otherwise show up here.
    EXPECT_EQ(v.Font(), XFontRegistry::GetFont("geneva", 10, false, false, false));
    EXPECT_EQ(v.LastMouseDown(), XPoint(-1, -1));
    EXPECT_EQ(v.Port(), nullptr);
    EXPECT_EQ(v.FontHeight(), 10);
    EXPECT_EQ(v.SizeLimit(true), XPoint(1000, 1000));
    EXPECT_EQ(v.SizeLimit(false), XPoint(50, 20));
    EXPECT_EQ(v.DefaultCursor(0), 28);
    EXPECT_STREQ(v.TranslationContext(), "MainMenu");
}

TEST_F(Views, AttributesStylesFramesAndKeys) {
    XMessage m = Attrs();
    m.AddString("name", "Fader");
    m.AddString("label", "Level %1");
    m.AddInt32("labelArg", 7);
    // The words are split at commas, with case and the blank after a comma ignored, and both style
    // fields count. The unknown word in the second field is passed over without harm to its
    // neighbours.
    m.AddString("style", "Hidden, TOUCHABLE");
    m.AddString("style", "swipeable,tabfocus,unknownword");
    // 400 is limited to 255. The view still counts as alpha blended afterwards, so it is the
    // presence of the attribute that turns blending on, not a factor below 255.
    m.AddInt32("alphafactor", 400);
    // Right and bottom lie before left and top. Such a frame becomes 10 by 10 at its left top
    // corner: 10 + 10 gives 20 on both axes.
    m.AddRect("frame", XRect(10, 10, 5, 5));
    XView v;
    v.Configure(m);
    EXPECT_STREQ(v.Name(), "Fader");
    EXPECT_EQ(v.Label(), QString("Level 7"));
    EXPECT_TRUE(v.IsHidden());
    EXPECT_EQ(v.HiddenCount(), 1);
    EXPECT_TRUE(v.IsTouchable());
    EXPECT_TRUE(v.IsSwipeable());
    EXPECT_TRUE(v.HasTabFocus());
    EXPECT_TRUE(v.IsAlphaBlended());
    EXPECT_EQ(v.AlphaFactor(), 255);
    EXPECT_FALSE(v.IsTransparent());
    EXPECT_EQ(v.Frame(), XRect(10, 10, 20, 20));
    // The hidden style left a count of 1, so a single call is enough to show the view.
    v.SetVisible(true);
    EXPECT_FALSE(v.IsHidden());

    XMessage keyed = Attrs();
    // The colour key is the only attribute set, and it alone makes the view transparent; v above
    // had none and stayed opaque.
    keyed.AddColor("colorkey", XColor(1, 2, 3, 255));
    XView k;
    k.Configure(keyed);
    EXPECT_TRUE(k.IsTransparent());
    EXPECT_EQ(k.ColorKey(), XColor(1, 2, 3, 255));
}

// A missing size, or one that is not a number, gives 10. A flag counts as set for a nonzero value,
// so the 2 in "verdana,9,2,0,5" means bold and the 5 underline. Each parsed font also becomes the
// new default.
TEST_F(Views, FontAttributeParsing) {
    struct Case {
        const char* text;
        const char* face;
        int size;
        bool bold, italic, underline;
    } cases[] = {
        {"verdana", "verdana", 10, false, false, false},
        {"verdana,x", "verdana", 10, false, false, false},
        {"verdana,14,0,1,0", "verdana", 14, false, true, false},
        {"verdana,9,2,0,5", "verdana", 9, true, false, true},
    };
    for (const Case& c : cases) {
        XMessage m = Attrs();
        m.AddString("font", c.text);
        XView v;
        v.Configure(m);
        EXPECT_EQ(v.Font(), XFontRegistry::GetFont(c.face, c.size, c.bold, c.italic, c.underline)) << c.text;
        EXPECT_EQ(XView::DefaultFont(), v.Font()) << c.text;
    }
}

TEST_F(Views, ResizeMasksMoveAndStretchChildren) {
    struct Case {
        const char* mask;  // null: the default
        XPoint delta;
        // The child starts at 10,10,30,30. An edge named in the mask stays with that side of the
        // parent, and the opposite edge follows unless it is named too: "right" with a delta of 20
        // moves both to 30 and 50, while "left,right" keeps 10 and stretches to 50. With "middle"
        // the edge not named moves by half the delta: "middle,left" takes 30 to 40, and
        // "middle,right" takes 10 to 20.
        XRect expected;
    } cases[] = {
        {nullptr, {20, 20}, {10, 10, 30, 30}},      {"right", {20, 0}, {30, 10, 50, 30}},
        {"left,right", {20, 0}, {10, 10, 50, 30}},  {"all", {20, 10}, {10, 10, 50, 40}},
        {"bottom", {0, 10}, {10, 20, 30, 40}},      {"top,bottom", {0, 10}, {10, 10, 30, 40}},
        {"middle,left", {20, 0}, {10, 10, 40, 30}}, {"middle,right", {20, 0}, {20, 10, 50, 30}},
        {"bogus", {20, 20}, {10, 10, 30, 30}},
    };
    for (const Case& c : cases) {
        XView parent(XRect(0, 0, 100, 50));
        XView* child = new XView();
        XMessage m = Attrs();
        // The attribute is left out for a null mask, so that row tests the built-in left and top
        // mask. The "bogus" row must end with the same frame.
        if (c.mask) m.AddString("resizemask", c.mask);
        m.AddRect("frame", XRect(10, 10, 30, 30));
        child->Configure(m);
        parent.AddChild(child);
        parent.ResizeBy(c.delta);
        EXPECT_EQ(child->Frame(), c.expected) << (c.mask ? c.mask : "default");
    }
}

class FrameHooks : public XView {
public:
    using XView::XView;
    // The overrides only record their arguments. Moves and size changes go to separate lists, so a
    // test can tell which hook ran, but not the order between the two.
    void FrameMoved(const XPoint& d) override { moved.push_back(d); }
    void FrameChanged(const XPoint& d) override { changed.push_back(d); }
    void ChildFrameChanged(XView* c) override { childChanges.push_back(c); }
    std::vector<XPoint> moved, changed;
    std::vector<XView*> childChanges;
};

TEST_F(Views, SetFrameRunsItsHooksOnlyForRealChanges) {
    FrameHooks parent(XRect(0, 0, 100, 100));
    FrameHooks* child = new FrameHooks(XRect(5, 5, 25, 25));
    parent.AddChild(child);
    // The frame equals the present one, so neither the child's hook nor the parent's may run.
    child->SetFrame(XRect(5, 5, 25, 25));
    EXPECT_TRUE(child->moved.empty());
    EXPECT_TRUE(parent.childChanges.empty());
    // The delta is new minus old: 10 - 5 = 5 and 20 - 5 = 15. The size stays 20 by 20, so
    // FrameChanged is not called.
    child->MoveTo(10, 20);
    EXPECT_EQ(child->Frame(), XRect(10, 20, 30, 40));
    ASSERT_EQ(child->moved.size(), 1u);
    EXPECT_EQ(child->moved[0], XPoint(5, 15));
    EXPECT_TRUE(child->changed.empty());
    // The left top corner stays, so the new edges are 10 + 50 = 60 and 20 + 5 = 25. The hook gets
    // the change in size, 50 - 20 = 30 and 5 - 20 = -15.
    child->ResizeTo(XPoint(50, 5));
    EXPECT_EQ(child->Frame(), XRect(10, 20, 60, 25));
    ASSERT_EQ(child->changed.size(), 1u);
    EXPECT_EQ(child->changed[0], XPoint(30, -15));
    // The parent hears of the move and of the resize once each, and of the unchanged SetFrame not
    // at all.
    EXPECT_EQ(parent.childChanges.size(), 2u);
}

TEST_F(Views, ShowRulesFollowTheParameter) {
    XParamDesc desc;
    desc.max = 3;
    desc.steps = 4;
    XNumericParam mode(&desc);
    // Registering makes the parameter reachable by path, which the string form of "showparam"
    // needs. The views below write the path in another case and must still find it.
    ASSERT_TRUE(mode.Register("viewtest\\mode"));

    struct Case {
        const char* key;
        const char* value;
        // Indexed by the parameter's value, 0 to 3. A word that is no number and one out of range
        // act differently: in "3,x,1" the 1 after the x no longer counts, while in "2000000000,1"
        // the large value is skipped and the 1 still counts.
        bool shown[4];
    } cases[] = {
        {"hidevalue", "1", {true, false, true, true}},
        {"showvalue", "0,2", {true, false, true, false}},
        {"showvalue", "3,x,1", {false, false, false, true}},
        {"showvaluerange", "1-2", {false, true, true, false}},
        // Values outside 0 to the parameter's maximum are ignored: no huge set is made.
        {"showvaluerange", "0-2000000000", {true, true, true, true}},
        {"showvaluerange", "2-2147483647", {false, false, true, true}},
        {"showvaluerange", "5-9", {false, false, false, false}},
        {"showvalue", "2000000000,1", {false, true, false, false}},
        {"hidevalue", "2000000000,2", {true, true, false, true}},
        {"hidevalue", "-1", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        // Set while no view of this round exists, so each rule starts from the value 0 and not
        // from the 3 the round before ended with.
        mode.SetValue(0, false);
        XMessage m = Attrs();
        m.AddString("showparam", "VIEWTEST\\Mode");
        m.AddString(c.key, c.value);
        XView v;
        v.Configure(m);
        EXPECT_EQ(v.ShowParam(), &mode);
        for (int value = 0; value < 4; ++value) {
            mode.SetValue(value, true);
            EXPECT_EQ(!v.IsHidden(), c.shown[value]) << c.key << "=" << c.value << " at " << value;
        }
    }

    // The integer form beyond the maximum sets nothing either.
    {
        mode.SetValue(0, false);
        XMessage m = Attrs();
        m.AddString("showparam", "viewtest\\mode");
        m.AddInt32("showvalue", 2000000000);
        XView v;
        v.Configure(m);
        // The rule exists but its set of values is empty, so the view is hidden, as with the range
        // "5-9" above.
        EXPECT_TRUE(v.IsHidden());
    }

    // The integer form, through a pointer to the parameter.
    mode.SetValue(0, false);
    XMessage m = Attrs();
    // The pointer form goes straight to the parameter and needs no registered path.
    m.AddPointer("showparam", &mode);
    m.AddInt32("showvalue", 2);
    {
        // The inner scope ends the view before the parameter, so that the observer count can be
        // read once the view is gone.
        XView v;
        v.Configure(m);
        EXPECT_TRUE(v.IsHidden());  // applied at once
        mode.SetValue(2, true);
        EXPECT_FALSE(v.IsHidden());
        EXPECT_EQ(mode.CountObservers(), 1);
    }
    EXPECT_EQ(mode.CountObservers(), 0);  // the view stopped observing when it went away

    // An unknown path leaves the view without a show rule.
    XMessage unknown = Attrs();
    unknown.AddString("showparam", "no\\such\\param");
    XView v;
    v.Configure(unknown);
    EXPECT_EQ(v.ShowParam(), nullptr);
    // With no parameter the rule counts as fulfilled; otherwise a mistyped path would hide the
    // view for good.
    EXPECT_TRUE(v.ShowRuleHolds());
}

TEST_F(Views, ChildListOrderAndInsertion) {
    XView parent(XRect(0, 0, 100, 100));
    XView* a = new XView();
    XView* b = new XView();
    XView* c = new XView();
    XView* d = new XView();
    parent.AddChild(a);
    parent.AddChild(b);  // front
    EXPECT_EQ(ChildOrder(parent), (std::vector<XView*>{b, a}));
    // The index names the child to go behind: b is at 0, so c lands between b and a.
    parent.InsertChild(c, 0);  // behind the first
    EXPECT_EQ(ChildOrder(parent), (std::vector<XView*>{b, c, a}));
    parent.InsertChild(d, 7);  // past the end: the front
    EXPECT_EQ(ChildOrder(parent), (std::vector<XView*>{d, b, c, a}));
    EXPECT_EQ(parent.LastChild(), a);
    EXPECT_EQ(a->PreviousSibling(), c);

    // A child with a parent is left alone.
    XView other;
    // If other took a while parent still listed it, both would destroy it at the end of the test.
    other.AddChild(a);
    EXPECT_EQ(a->Parent(), &parent);

    parent.RemoveChild(c);
    EXPECT_EQ(ChildOrder(parent), (std::vector<XView*>{d, b, a}));
    EXPECT_EQ(c->Parent(), nullptr);
    // RemoveChild hands the view back to the caller, so the test has to delete it.
    delete c;

    const int live = XView::LiveViewCount();
    delete b;  // leaves its parent
    EXPECT_EQ(ChildOrder(parent), (std::vector<XView*>{d, a}));
    EXPECT_EQ(XView::LiveViewCount(), live - 1);
}

TEST_F(Views, DisposeDestroysTheSubtree) {
    const int before = XView::LiveViewCount();
    {
        XView root;
        XView* mid = new XView();
        root.AddChild(mid);
        mid->AddChild(new XView());
        mid->AddChild(new XView());
        // The root, mid and its two children make 4. The counts are taken relative to before,
        // because the counter covers the whole process.
        EXPECT_EQ(XView::LiveViewCount(), before + 4);
    }
    EXPECT_EQ(XView::LiveViewCount(), before);
}

class Layered : public XView {
public:
    // The two answers are fixed at construction; BringToFront asks the siblings for them to find
    // how far a view may go.
    Layered(bool top, bool behind) : top_(top), behind_(behind) {}
    bool StaysOnTop() const override { return top_; }
    bool StaysBehind() const override { return behind_; }

private:
    bool top_, behind_;
};

TEST_F(Views, BringToFrontRespectsLayers) {
    XView lone;
    // Without a parent there is no order to change, and the result is false.
    EXPECT_FALSE(lone.BringToFront());

    XView parent(XRect(0, 0, 100, 100));
    XView* plain = new XView();
    XView* onTop = new Layered(true, false);
    XView* other = new XView();
    parent.AddChild(plain);
    parent.AddChild(other);
    parent.AddChild(onTop);  // onTop, other, plain
    // plain passes other but stops behind the view that stays on top, so it ends second. The call
    // still returns true, since the order changed.
    EXPECT_TRUE(plain->BringToFront());
    EXPECT_EQ(ChildOrder(parent), (std::vector<XView*>{onTop, plain, other}));

    XView parent2(XRect(0, 0, 100, 100));
    XView* back = new Layered(false, true);
    XView* v = new XView();
    parent2.AddChild(v);
    // AddChild does not look at StaysBehind: back starts in front although it asks to stay behind,
    // and BringToFront on v then puts the two right.
    parent2.AddChild(back);  // back, v
    EXPECT_TRUE(v->BringToFront());
    EXPECT_EQ(ChildOrder(parent2), (std::vector<XView*>{v, back}));
}

TEST_F(Views, FindViewAndChildAt) {
    XView root(XRect(0, 0, 200, 200));
    XView* panel = new XView(XRect(0, 0, 100, 100));
    XView* knob = new XView(XRect(10, 10, 20, 20));
    knob->SetName("Knob");
    panel->AddChild(knob);
    XView* labelled = new XView(XRect(150, 150, 160, 160));
    labelled->SetLabel("Gain");
    root.AddChild(panel);
    root.AddChild(labelled);

    // The second argument makes the comparison of names ignore case; without it "knob" does not
    // match "Knob". The search goes below the direct children, as knob sits inside panel.
    EXPECT_EQ(root.FindView("knob", false), nullptr);
    EXPECT_EQ(root.FindView("KNOB", true), knob);
    EXPECT_EQ(root.FindView("Gain", false), labelled);
    EXPECT_EQ(root.FindView("gain", false), nullptr);  // labels compare with case

    EXPECT_EQ(panel->ChildAt(XPoint(20, 20)), knob);  // right-bottom corner counts
    EXPECT_EQ(panel->ChildAt(XPoint(21, 20)), nullptr);
    knob->SetVisible(false);
    // The point lies inside the knob's frame, but a hidden child is not hit.
    EXPECT_EQ(panel->ChildAt(XPoint(15, 15)), nullptr);
}

TEST_F(Views, HiddenCountsFollowTheParent) {
    XView parent(XRect(0, 0, 100, 100));
    parent.SetVisible(false);
    XView* child = new XView(XRect(0, 0, 10, 10));
    parent.AddChild(child);
    // The child was never hidden itself; it takes over the hidden state of the parent it joins.
    EXPECT_TRUE(child->IsHidden());
    parent.SetVisible(true);
    EXPECT_FALSE(child->IsHidden());

    // A child hidden on its own while its parent is hidden stays hidden when the parent
    // comes back, and needs its own SetVisible(true).
    parent.SetVisible(false);
    // The child is now hidden for two reasons, the parent's and its own. Showing the parent takes
    // away only the first.
    child->SetVisible(false);
    parent.SetVisible(true);
    EXPECT_FALSE(parent.IsHidden());
    EXPECT_TRUE(child->IsHidden());
    child->SetVisible(true);
    EXPECT_FALSE(child->IsHidden());

    // Showing a shown view changes nothing.
    child->SetVisible(true);
    // The count stops at 0. If it fell to -1, the next hide would only bring it back to 0 and the
    // view would stay visible.
    EXPECT_EQ(child->HiddenCount(), 0);
}

TEST_F(Views, CoordinateConversions) {
    XView root(XRect(100, 50, 400, 300));
    XView* mid = new XView(XRect(10, 20, 200, 200));
    XView* leaf = new XView(XRect(5, 5, 50, 50));
    root.AddChild(mid);
    mid->AddChild(leaf);

    XPoint p(1, 2);
    // Adds the left top of each frame up to the root, whose own frame counts as well: 1 + 5 + 10 +
    // 100 = 116 and 2 + 5 + 20 + 50 = 77.
    leaf->LocalToWindowPoint(p);
    EXPECT_EQ(p, XPoint(116, 77));
    EXPECT_EQ(leaf->WindowOrigin(), XPoint(115, 75));
    leaf->WindowToLocalPoint(p, false);
    EXPECT_EQ(p, XPoint(1, 2));

    XRect r(0, 0, 10, 10);
    leaf->LocalToParentRect(r);
    EXPECT_EQ(r, XRect(5, 5, 15, 15));
    leaf->ParentToLocalRect(r);
    EXPECT_EQ(r, XRect(0, 0, 10, 10));

    // Scrolling: the offset never goes above 0; children move with the offset.
    mid->ScrollBy(-10, 5);
    // The vertical offset would be 5 and is limited to 0, so only the horizontal -10 takes effect.
    // The leaf's frame shifts with it, from 5..50 to -5..40.
    EXPECT_EQ(mid->ScrollOffset(), XPoint(-10, 0));
    EXPECT_EQ(leaf->Frame(), XRect(-5, 5, 40, 50));
    // mid is 190 by 180. Bounds(true) takes the offset off, so its left edge is 0 + 10 and its
    // right edge 190 + 10.
    EXPECT_EQ(mid->Bounds(true), XRect(10, 0, 200, 180));
    mid->ScrollBy(0, 30);  // already at the top: nothing moves
    EXPECT_EQ(leaf->Frame(), XRect(-5, 5, 40, 50));
    mid->ScrollTo(0, 0);
    EXPECT_EQ(mid->ScrollOffset(), XPoint(0, 0));
    EXPECT_EQ(leaf->Frame(), XRect(5, 5, 50, 50));
    XPoint q(0, 0);
    mid->WindowToLocalPoint(q, true);
    EXPECT_EQ(q, XPoint(-110, -70));
}

TEST_F(Views, RegionsCutOpaqueChildrenOut) {
    XView root(XRect(0, 0, 100, 100));
    XView* opaque = new XView(XRect(10, 10, 30, 30));
    XView* clear = new XView(XRect(50, 50, 70, 70));
    clear->SetTransparent(true);
    root.AddChild(opaque);
    root.AddChild(clear);
    // The monitor counts for the whole process, so only the difference from this value means
    // something. The three views rebuild once each.
    const uint64 rebuilds = ViewMonitor(1).Count();
    root.UpdateRegions(true);
    EXPECT_EQ(ViewMonitor(1).Count(), rebuilds + 3);  // "rebuild_regions" times each rebuild
    root.UpdateRegions(false);                        // nothing dirty: nothing rebuilt
    EXPECT_EQ(ViewMonitor(1).Count(), rebuilds + 3);
    ASSERT_NE(root.VisibleRegion(), nullptr);
    EXPECT_FALSE(root.VisibleRegion()->IntersectsRect(XRect(15, 15, 25, 25)));
    EXPECT_TRUE(root.VisibleRegion()->IntersectsRect(XRect(55, 55, 65, 65)));  // shows through
    ASSERT_NE(opaque->ClipRegion(), nullptr);
    // The region is in the child's own coordinates, so the 20 by 20 view starts at 0,0 and not at
    // its place in the parent.
    EXPECT_EQ(opaque->ClipRegion()->Bounds(), XRect(0, 0, 20, 20));

    // Flag 0x20 keeps the children in the view's own visible region.
    root.SetFlags(kViewKeepChildrenInVisible);
    root.UpdateRegions(true);
    EXPECT_TRUE(root.VisibleRegion()->IntersectsRect(XRect(15, 15, 25, 25)));

    // Hiding frees the regions of the subtree; a hidden view rebuilds nothing.
    root.SetVisible(false);
    EXPECT_EQ(root.VisibleRegion(), nullptr);
    EXPECT_EQ(opaque->VisibleRegion(), nullptr);
    // Even the forced update builds nothing while the view is hidden, so the regions freed by
    // hiding stay null.
    root.UpdateRegions(true);
    EXPECT_EQ(root.VisibleRegion(), nullptr);
    EXPECT_EQ(root.CurrentRegion(), nullptr);
    EXPECT_FALSE(root.IsShowing());
}

// A view going away with its children, from a view of a tree or from one with a parent above
// it: the tree's regions are built again without it, and its children leave with it.
TEST_F(Views, RegionsAreBuiltAgainWithoutAViewThatGoesAwayWithItsChildren) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "under a parent" : "under a root view");
        XView root(XRect(0, 0, 100, 100));
        XView* parent = &root;
        if (nested) {
            parent = new XView(XRect(0, 0, 100, 100));
            root.AddChild(parent);
        }
        XView* gone = new XView(XRect(10, 10, 40, 40));
        parent->AddChild(gone);
        XView* inner = new XView(XRect(0, 0, 10, 10));
        gone->AddChild(inner);
        inner->AddChild(new XView(XRect(0, 0, 5, 5)));
        XView* kept = new XView(XRect(50, 50, 70, 70));
        parent->AddChild(kept);
        root.UpdateRegions(true);
        EXPECT_FALSE(parent->VisibleRegion()->IntersectsRect(XRect(15, 15, 25, 25)));

        const int live = XView::LiveViewCount();
        delete gone;
        // gone, inner and inner's own child make the three.
        EXPECT_EQ(XView::LiveViewCount(), live - 3);
        EXPECT_EQ(ChildOrder(*parent), std::vector<XView*>{kept});
        const uint64 rebuilds = ViewMonitor(1).Count();
        // The false argument rebuilds only what is dirty, so the rise in the count below shows
        // that the deletion itself marked the tree.
        root.UpdateRegions(false);
        EXPECT_GT(ViewMonitor(1).Count(), rebuilds);
        EXPECT_TRUE(parent->VisibleRegion()->IntersectsRect(XRect(15, 15, 25, 25)));
        // kept is still there and opaque, so its area stays cut out while that of the deleted view
        // comes back.
        EXPECT_FALSE(parent->VisibleRegion()->IntersectsRect(XRect(55, 55, 65, 65)));
    }
}

// Marking a tree dirty skips subtrees marked whole before and untouched since. Over random
// trees that grow, shrink, hide, update their regions and move subtrees, a mark must leave
// every view of the subtree dirty and every other view as it was, as a walk of every view does.
TEST_F(Views, MarkingATreeDirtyReachesEveryViewAsAFullWalkDoes) {
    // The fixed seed makes a failing run repeatable; the round, step and view in the failure
    // message tell where to stop.
    std::mt19937 random(20261217);
    for (int round = 0; round < 40; ++round) {
        XView root(XRect(0, 0, 200, 200));
        std::vector<XView*> views = {&root};
        const auto pick = [&]() { return views[random() % views.size()]; };
        // Collects a view and everything below it, parents before children. It is the plain walk
        // the marking is compared with, and it also tells which pointers a deletion makes invalid.
        const auto subtree = [](XView* top) {
            std::vector<XView*> out;
            std::function<void(XView*)> walk = [&](XView* v) {
                out.push_back(v);
                for (XView* c = v->FirstChild(); c; c = c->NextSibling()) walk(c);
            };
            walk(top);
            return out;
        };
        for (int step = 0; step < 300; ++step) {
            XView* v = pick();
            // Two of the seven outcomes add a view and one takes a subtree out, so the trees tend
            // to grow.
            switch (random() % 7) {
                case 0:
                case 1: {
                    // Left and top stay below 150 and the other edges are 190, so the frame is at
                    // least 41 by 41 and never inverted.
                    auto* child = new XView(XRect(int32(random() % 150), int32(random() % 150), 190, 190));
                    v->AddChild(child);
                    views.push_back(child);
                    break;
                }
                case 2:  // a subtree goes away, or moves under a view outside it
                    // The root lives on the stack and has no parent, so it may be neither deleted
                    // nor moved. It is therefore in rest every time, which keeps the modulo below
                    // from dividing by zero.
                    if (v != &root) {
                        // Taken before the deletion, because walking the subtree afterwards would
                        // read destroyed views.
                        const std::vector<XView*> gone = subtree(v);
                        std::vector<XView*> rest;
                        for (XView* w : views)
                            if (std::find(gone.begin(), gone.end(), w) == gone.end()) rest.push_back(w);
                        if (random() % 2) {
                            delete v;
                            views = rest;
                        } else {
                            // The view has to leave its parent first, since AddChild ignores a
                            // child that has one. The new parent comes from rest, so a view never
                            // ends up inside its own subtree. The list of views stays as it is,
                            // because nothing was destroyed.
                            v->Parent()->RemoveChild(v);
                            rest[random() % rest.size()]->AddChild(v);
                        }
                    }
                    break;
                case 3: v->UpdateRegions(random() % 2); break;
                case 4: v->SetVisible(random() % 2); break;
                case 5: v->MarkRegionsDirty(false); break;
                default: {
                    std::vector<bool> before;
                    // Same order as views, so index i means the same view before and after the
                    // mark.
                    for (XView* w : views) before.push_back(w->RegionsDirty());
                    const std::vector<XView*> marked = subtree(v);
                    v->MarkRegionsDirty(true);
                    for (size_t i = 0; i < views.size(); ++i) {
                        const bool inside = std::find(marked.begin(), marked.end(), views[i]) != marked.end();
                        ASSERT_EQ(views[i]->RegionsDirty(), inside ? true : bool(before[i]))
                            << "round " << round << ", step " << step << ", view " << i;
                    }
                }
            }
        }
    }
}

TEST_F(Views, VisibleBoundsAndParentRect) {
    XView root(XRect(0, 0, 100, 100));
    XView* child = new XView(XRect(80, 80, 120, 120));
    root.AddChild(child);
    // Before the first update the bounds are an empty rectangle rather than the full frame.
    EXPECT_EQ(child->VisibleBounds(false), XRect(0, 0, 0, 0));  // no regions yet
    root.UpdateRegions(true);
    // The child reaches 20 beyond the root on both axes, so 20 by 20 of it is visible.
    // VisibleBounds gives that in the child's coordinates, ParentRect in the parent's.
    EXPECT_EQ(child->VisibleBounds(false), XRect(0, 0, 20, 20));
    EXPECT_EQ(child->ParentRect(), XRect(80, 80, 100, 100));
}

}  // namespace
