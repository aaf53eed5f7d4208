// The view base on JUCE: keys, the mouse button rule, template attributes, show rules,
// the resize masks, the control registry and view trees built from template text.
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "JuceViewSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XTemplateParser.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XKeys.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XView.h"

namespace {

// Each test gets its own JUCE start-up and begins with fresh template defaults, because Configure
// changes defaults that later views pick up. The fixture does not restore the other shared state:
// a test that sets the text source, the menu popper, the text entry hook or the default style puts
// it back to null itself.
class JuceViews : public ::testing::Test {
protected:
    void SetUp() override {
        XView::ResetTemplateDefaults();
        InitGuiModule();
    }
    void TearDown() override { XView::ResetTemplateDefaults(); }

    // As a member it is built before SetUp and destroyed after TearDown, so JUCE is running while
    // the views of a test body are created and deleted.
    juce::ScopedJuceInitialiser_GUI gui_;
};

// A view that records what reaches it.
class Probe : public XView {
public:
    using XView::XView;
    // The handlers do not call the base class, so input that reaches a probe ends there instead of
    // going on to the parent. Only a press records its position; the other mouse entries hold just
    // the button or the delta.
    bool MouseDown(const XPoint& p, int32 button) override {
        log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(button));
        return true;
    }
    bool MouseMoved(const XPoint&, int32 button) override {
        log.push_back("move " + std::to_string(button));
        return true;
    }
    bool MouseUp(const XPoint&, int32 button) override {
        log.push_back("up " + std::to_string(button));
        return true;
    }
    bool MouseWheel(const XPoint&, int32 delta) override {
        log.push_back("wheel " + std::to_string(delta));
        return true;
    }
    // The answer can be switched: with takesKeys false the key is still recorded, but counts as
    // not taken and is offered to the root.
    bool KeyDown(int32 key, int32 modifiers) override {
        log.push_back("key " + std::to_string(key) + " " + std::to_string(modifiers));
        return takesKeys;
    }
    // Records the change in width and height, not the new size.
    void SizeChanged(int32 dw, int32 dh) override {
        log.push_back("size " + std::to_string(dw) + "," + std::to_string(dh));
    }
    bool takesKeys = true;
    std::vector<std::string> log;
};

// Makes an event whose position is in the coordinates of c and may lie outside its bounds, which
// is how the tests release the mouse elsewhere. The view is both target and originator, and the
// press position and time equal the current ones, so the event itself tells nothing of an earlier
// press.
juce::MouseEvent Event(juce::Component& c, float x, float y, juce::ModifierKeys mods, int clicks = 1) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {x, y}, now,
                            clicks, false);
}

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys kMiddle(juce::ModifierKeys::middleButtonModifier);
// No flags at all. Releases in the tests use it, so the button they report has to come from what
// the view remembers of the press.
const juce::ModifierKeys kNone;

TEST(JuceKeys, NamedKeysLettersAndUnmappedSpecialKeys) {
    using K = juce::KeyPress;
    // Pairs a JUCE key code with the low byte expected in the framework code.
    struct Case {
        int juceCode;
        int32 lowByte;
    } cases[] = {
        {K::backspaceKey, 8},
        {K::returnKey, 10},
        {K::escapeKey, 27},
        {K::spaceKey, 32},
        {K::pageUpKey, 11},
        {K::pageDownKey, 12},
        {K::endKey, 4},
        {K::homeKey, 1},
        {K::leftKey, 28},
        {K::upKey, 30},
        {K::rightKey, 29},
        {K::downKey, 31},
        {K::insertKey, 5},
        {K::deleteKey, 127},
        {K::F1Key, 15},
        {K::F12Key, 26},
        {'A', 'a'},
        {'Z', 'z'},
        {'7', '7'},
        {K::tabKey, K::tabKey},
        // Special keys without a framework code never carry a printable low byte.
        {K::F13Key, 0},
        {K::numberPadAdd, 0},
        {K::playKey, 0},
    };
    for (const Case& c : cases) {
        const int32 code = FrameworkKeyCode(K(c.juceCode));
        EXPECT_EQ(code & 0xFF, c.lowByte) << std::hex << c.juceCode;
        // The bits above the low byte must pass through unchanged, so a special key stays distinct
        // from a character with the same low byte. For 'A' (65) they are zero and the whole result
        // is 97, the lower-case letter.
        EXPECT_EQ(code & ~0xFF, c.juceCode & ~0xFF) << std::hex << c.juceCode;
    }

    EXPECT_EQ(FrameworkModifiers(juce::ModifierKeys(juce::ModifierKeys::shiftModifier)), 3);
    // Each modifier has its own pair of bits: shift gives 3, ctrl 12 and alt 48, so ctrl with alt
    // gives 60.
    EXPECT_EQ(
        FrameworkModifiers(juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier)),
        12 + 48);
    XParamDesc desc;
    desc.max = 1;
    desc.steps = 2;
    XNumericParam caps(&desc);
    // The key code finds this parameter by its registered name. With its value at 1 and no
    // modifier held, the result is the same 3 as for shift.
    ASSERT_TRUE(caps.Register("keyboard\\caps"));
    caps.SetValue(1, false);
    EXPECT_EQ(FrameworkModifiers(kNone), 3);
}

TEST_F(JuceViews, KeysGoToTheFocusViewThenTheRootAndCtrlWIsSwallowed) {
    Probe root(XRect(0, 0, 100, 100));
    Probe* child = new Probe(XRect(0, 0, 10, 10));
    root.AddChild(child);
    root.Container().SetFocusView(child);

    // The child has the focus and takes the key, so the root must not see it. The expected code
    // keeps the upper bits of the JUCE code and has 28 in its low byte.
    child->keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    ASSERT_EQ(child->log.size(), 1u);
    EXPECT_EQ(child->log[0], "key " + std::to_string((juce::KeyPress::leftKey & ~0xFF) | 28) + " 0");
    EXPECT_TRUE(root.log.empty());

    child->takesKeys = false;
    // The key arrives at the root component, yet the focus view is asked first. The child refuses
    // it, so both record the same entry: 120 for 'x' and 3 for shift.
    root.keyPressed(juce::KeyPress('X', juce::ModifierKeys::shiftModifier, 'X'));
    EXPECT_EQ(child->log.back(), "key 120 3");
    ASSERT_EQ(root.log.size(), 1u);
    EXPECT_EQ(root.log[0], "key 120 3");

    // Both letter cases are reported as handled although neither view hears of them: the child
    // stays at its two earlier entries and the root at one.
    for (int w : {'w', 'W'}) EXPECT_TRUE(child->keyPressed(juce::KeyPress(w, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ(child->log.size(), 2u);
    EXPECT_EQ(root.log.size(), 1u);
    // AddChild leaves ownership with the caller, so the tests delete their children themselves. A
    // JUCE component leaves its parent when it is destroyed, so the root may still be alive here.
    delete child;
}

// A view that leaves the tree takes the focus and the swipe with it when they are on a view
// inside it, so that the root never keeps a view that its owner then deletes.
TEST_F(JuceViews, AViewLeavingTheTreeTakesTheFocusOfTheViewsInsideIt) {
    XView root(XRect(0, 0, 100, 100));
    auto* pane = new XView(XRect(0, 0, 50, 50));
    auto* box = new XView(XRect(0, 0, 20, 20));
    auto* editor = new XView(XRect(0, 0, 10, 10));
    root.AddChild(pane);
    pane->AddChild(box);
    box->AddChild(editor);
    auto* other = new XView(XRect(60, 60, 90, 90));
    root.AddChild(other);

    // The focus sits two levels below the pane that is removed later, so comparing the focus view
    // with the removed view alone would miss it.
    root.Container().SetFocusView(editor);
    root.RemoveChild(other);
    EXPECT_EQ(root.Container().FocusView(), editor) << "a view outside leaves the focus alone";
    root.RemoveChild(pane);
    EXPECT_EQ(root.Container().FocusView(), nullptr);
    // Deleted from the inside out. The focus was already cleared when the pane left the tree, so
    // the root holds no pointer to the editor by now.
    delete editor;
    delete box;
    delete pane;
    root.AddChild(other);
    root.Container().SetFocusView(other);
    EXPECT_EQ(root.Container().FocusView(), other);
    // Deleting a view without calling RemoveChild first must clear the focus as well.
    delete other;
    EXPECT_EQ(root.Container().FocusView(), nullptr);
}

TEST_F(JuceViews, TheMouseButtonRule) {
    Probe top(XRect(0, 0, 100, 100));
    Probe* child = new Probe(XRect(60, 60, 90, 90));
    top.AddChild(child);

    // The child starts at 60,60 in a parent of 100 by 100, which decides the releases below: 50,50
    // in the child is 110,110 in the parent and lies outside it, while -50,-50 is 10,10 and lies
    // inside.
    child->mouseDown(Event(*child, 5, 6, kRight));
    child->mouseDrag(Event(*child, 7, 6, kRight));
    // Released outside the top-level component: the pressed button.
    child->mouseUp(Event(*child, 50, 50, kNone));
    // Outside the child but inside the top-level component: no button.
    child->mouseDown(Event(*child, 1, 1, kLeft));
    child->mouseUp(Event(*child, -50, -50, kNone));
    // A move without a button; the middle button is never delivered.
    child->mouseMove(Event(*child, 2, 2, kNone));
    // The press, drag and release of the middle button add no entry to the log. The move after
    // them reports -1 again, so the ignored press leaves no button behind.
    child->mouseDown(Event(*child, 2, 2, kMiddle));
    child->mouseDrag(Event(*child, 3, 3, kNone));
    child->mouseUp(Event(*child, 200, 200, kNone));
    child->mouseMove(Event(*child, 2, 2, kNone));
    EXPECT_EQ(child->log,
              (std::vector<std::string>{"down 5,6 2", "move 2", "up 2", "down 1,1 1", "up 0", "move -1", "move -1"}));

    // A double click is a press and a release, with the flag set while they run.
    child->log.clear();
    child->mouseDoubleClick(Event(*child, 4, 4, kLeft, 2));
    EXPECT_EQ(child->log, (std::vector<std::string>{"down 4,4 1", "up 1"}));
    // The flag is shared by the whole class, so it has to be down again once the double click has
    // been handled; otherwise the next single press would look like a double one.
    EXPECT_FALSE(XView::IsDoubleClickPending());

    struct Wheel {
        float delta;
        // A small turn must still move one step in its own direction: 0.2 gives 1 and -0.2 gives
        // -1, where plain rounding would give 0. A turn of 1.5 gives 2.
        int32 expected;
    } wheels[] = {{0.2f, 1}, {-0.2f, -1}, {1.5f, 2}, {-2.0f, -2}};
    for (const Wheel& w : wheels) {
        child->log.clear();
        // The braces zero the remaining fields, so the vertical delta alone decides the result.
        juce::MouseWheelDetails d{};
        d.deltaY = w.delta;
        child->mouseWheelMove(Event(*child, 1, 1, kNone), d);
        EXPECT_EQ(child->log, (std::vector<std::string>{"wheel " + std::to_string(w.expected)}));
    }
    delete child;
}

TEST_F(JuceViews, PlainViewsPassInputUpAndRightClicksFindTheNearestMenu) {
    Probe root(XRect(0, 0, 200, 200));
    XView* mid = new XView(XRect(10, 20, 110, 120));
    XView* leaf = new XView(XRect(5, 5, 50, 50));
    root.AddChild(mid);
    mid->AddChild(leaf);
    EXPECT_TRUE(leaf->MouseDown(XPoint(1, 2), 1));
    // Each level adds its own origin on the way up: 1,2 in the leaf plus 5,5 is 6,7 in the middle
    // view, and plus 10,20 is 16,27 in the root.
    EXPECT_EQ(root.log.back(), "down 16,27 1");
    // The root would answer true, so false shows that the event never got there.
    EXPECT_FALSE(leaf->MouseWheel(XPoint(1, 1), 0));  // a zero delta stops

    // Static, so that the lambda below can use it without a capture.
    static std::vector<XView*> popped;
    XView::SetContextMenuPopper([](XPopupMenu*, const XPoint&, XView* v) { popped.push_back(v); });
    auto* menu = reinterpret_cast<XPopupMenu*>(&popped);  // only its identity matters here
    // A right click takes a different way up from a left one: it looks for a menu and does not end
    // in the MouseDown of the root, which would have answered true.
    EXPECT_FALSE(leaf->MouseDown(XPoint(1, 1), 2));       // no menu anywhere up the tree
    mid->SetContextMenu(menu);
    EXPECT_TRUE(leaf->MouseDown(XPoint(1, 1), 2));
    // The popper is handed the view that owns the menu, not the leaf that was clicked.
    EXPECT_EQ(popped, (std::vector<XView*>{mid}));
    XView::SetContextMenuPopper(nullptr);
    delete leaf;
    delete mid;
}

// Collects the text attributes of one template block. Colours and rectangles are typed values in
// the message, so tests add those separately with AddColor or AddRect.
XMessage Attrs(std::initializer_list<std::pair<const char*, const char*>> texts) {
    XMessage m;
    for (const auto& t : texts) m.AddString(t.first, t.second);
    return m;
}

TEST_F(JuceViews, TemplateDefaultsCarryOverToTheNextView) {
    XView a;
    XMessage m = Attrs({{"textjustify", "center"}});
    m.AddColor("forecolor", XColor(10, 20, 30));
    m.AddColor("backcolor", XColor(1, 2, 3));
    a.Configure(m);
    EXPECT_EQ(a.Justification(), kXJustifyCentre);
    EXPECT_EQ(a.TextColor(), XColor(10, 20, 30));  // "forecolor" sets the text colour too

    XView b;  // a new view starts with the colours configured last
    EXPECT_EQ(b.ForeColor(), XColor(10, 20, 30));
    EXPECT_EQ(b.BackColor(), XColor(1, 2, 3));
    // An empty message still applies the defaults: the centring comes from the first view,
    // although this block does not mention it.
    b.Configure(XMessage());
    EXPECT_EQ(b.Justification(), kXJustifyCentre);

    // Words are matched exactly: another word keeps the view's own justification, which
    // becomes the default.
    XView c;
    // "Right" with a capital is not a known word, so this view keeps the left it was created with,
    // in spite of the centred default. That left then replaces centre as the default, which the
    // next view shows.
    c.Configure(Attrs({{"textjustify", "Right"}}));
    EXPECT_EQ(c.Justification(), kXJustifyLeft);
    XView d;
    d.Configure(XMessage());
    EXPECT_EQ(d.Justification(), kXJustifyLeft);
}

TEST_F(JuceViews, FramesStylesNamesAndLabels) {
    XView root(XRect(0, 0, 300, 300));
    XView* v = new XView();
    root.AddChild(v);
    // Three parsing rules in one block: "%1" becomes 0 while "%2" stays as it is, and blanks
    // around the style words and commas are ignored.
    XMessage m = Attrs({{"name", "Volume"}, {"label", "Track %2 of %1"}, {"style", " transparent , swipeable"}});
    m.AddRect("frame", XRect(10, 20, 5, 2147483647));
    v->Configure(m);
    // The right side, 5, lies before the left one, 10, so it becomes 10 + 10 = 20. The bottom is
    // in order and keeps its extreme value.
    EXPECT_EQ(v->Frame(), XRect(10, 20, 20, 2147483647));  // a reversed side gets 10 pixels
    EXPECT_STREQ(v->Label().CStr(), "Track %2 of 0");
    EXPECT_TRUE(v->IsTransparent());
    EXPECT_FALSE(v->isOpaque());
    EXPECT_TRUE(v->IsSwipeable());
    // Names are found without regard to case.
    EXPECT_EQ(root.FindView("VOLUME", false), v);
    EXPECT_EQ(root.FindView("nothing", true), nullptr);

    // Names need not be valid UTF-8: such a name is taken byte by byte.
    XView* odd = new XView();
    root.AddChild(odd);
    odd->Configure(Attrs({{"name", "\xC0\xC0\xC0root\xFF"}}));
    // Three bytes, the four letters of "root" and one more byte make eight characters, one for
    // each byte.
    EXPECT_EQ(odd->getName().length(), 8);
    EXPECT_EQ(root.FindView("\xC0\xC0\xC0root\xFF", false), odd);
    delete odd;

    XMessage huge;
    // The distance between these sides is 4294967294, which does not fit in 32 bits and would wrap
    // to -2. The component must not end up with a negative size.
    huge.AddRect("frame", XRect(-2147483647, -2147483647, 2147483647, 2147483647));
    v->Configure(huge);
    EXPECT_GE(v->getWidth(), 0);
    EXPECT_GE(v->getHeight(), 0);
    delete v;
}

TEST_F(JuceViews, ShowRulesHideMessagesAndAttributes) {
    XParamDesc desc;
    desc.max = 3;
    desc.steps = 4;
    XNumericParam mode(&desc);
    ASSERT_TRUE(mode.Register("views\\mode"));

    XView root(XRect(0, 0, 100, 100));
    XView* v = new XView(XRect(0, 0, 10, 10));
    // The parameter is looked up without regard to case. The view has no parent yet, so the rule
    // has to be applied when it is added.
    v->Configure(Attrs({{"showparam", "VIEWS\\MODE"}, {"hidevalue", "1"}}));
    mode.SetValue(1, false);
    root.AddChild(v);  // the rule applies at once
    EXPECT_FALSE(v->isVisible());
    const bool shown[4] = {true, false, true, true};
    for (int value = 0; value < 4; ++value) {
        // Passing true tells the observers, which is how the view learns of the new value.
        mode.SetValue(value, true);
        EXPECT_EQ(v->isVisible(), shown[value]) << value;
    }

    XMessage hide(kXMsgCloseRequested);
    // The loop ended at 3, a value that shows the view, so it is the message that hides it here.
    v->MessageReceived(&hide);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(root.getNumChildComponents(), 1);  // hidden, not deleted

    // An empty value removes the rule and also ends the observation of the parameter, so later
    // changes no longer reach this view.
    v->SetAttribute("showParam", XTemplateValue());
    EXPECT_EQ(v->ShowParam(), nullptr);
    EXPECT_EQ(mode.CountObservers(), 0);
    v->SetAttribute("showParam", XTemplateValue("views\\mode"));
    EXPECT_EQ(v->ShowParam(), &mode);
    v->SetAttribute("name", XTemplateValue(7));  // wrong kind: unchanged
    v->SetAttribute("label", XTemplateValue("Gain"));
    EXPECT_STREQ(v->Label().CStr(), "Gain");

    // Each text answer is the caller's own.
    const XTemplateValue first("first"), second(42);
    const XString a = first.AsText();
    // Both strings are held at the same time: if the conversions shared one buffer, the first
    // would now read "42" too.
    const XString b = second.AsText();
    EXPECT_STREQ(a.CStr(), "first");
    EXPECT_STREQ(b.CStr(), "42");
    EXPECT_STREQ(XTemplateValue().AsText().CStr(), "");
    delete v;
    // The view set its rule again above, so its destructor must take it off the parameter, which
    // outlives it and would otherwise notify a deleted view.
    EXPECT_EQ(mode.CountObservers(), 0);
}

TEST_F(JuceViews, ResizeMasksFollowTheParent) {
    struct Case {
        uint32 mask;
        XRect expected;  // of a child at 10, 10, 30, 30 after the parent grows by 20, 10
    } cases[] = {
        {5, XRect(10, 10, 30, 30)},         {15, XRect(10, 10, 50, 40)},     {2 | 8, XRect(30, 20, 50, 40)},
        {1 | 2 | 4, XRect(10, 10, 50, 30)}, {16 | 1, XRect(10, 10, 40, 30)}, {16 | 2, XRect(20, 10, 50, 30)},
        {32 | 4, XRect(10, 10, 30, 35)},    {32, XRect(10, 15, 30, 35)},
    };
    for (const Case& c : cases) {
        XView parent(XRect(0, 0, 100, 100));
        XView* child = new XView(XRect(10, 10, 30, 30));
        parent.AddChild(child);
        child->SetResizeMask(c.mask);
        // The mask acts when the parent changes size, so the child is added and its mask set
        // before this call.
        parent.SetFrame(XRect(0, 0, 120, 110));
        EXPECT_EQ(child->Frame(), c.expected) << "mask " << c.mask;
        delete child;
    }

    Probe v(XRect(0, 0, 10, 10));
    v.SetFrame(XRect(5, 5, 25, 20));
    // The view grows from 10 by 10 to 20 by 15, so the change is 10,5. Its move to 5,5 plays no
    // part in the entry.
    EXPECT_EQ(v.log, (std::vector<std::string>{"size 10,5"}));
}

TEST_F(JuceViews, ScreensAnswerSomethingForAnyIndex) {
    const XRect first = XView::ScreenArea(0);
    // Without a display JUCE lists no monitor (the sanitizer build runs this way).
    if (XView::ScreenCount() == 0) {
        EXPECT_EQ(first, XRect(0, 0, 1024, 768));
    }
    EXPECT_GT(first.Width(), 0);
    // A negative index and one past the end both give the first area, so callers need not check
    // the index against the count.
    EXPECT_EQ(XView::ScreenArea(-3), first);
    EXPECT_EQ(XView::ScreenArea(XView::ScreenCount() + 5), first);
}

// Adds nothing to the base; its separate type is enough to show which factory made a view.
class Knob : public XView {};

TEST_F(JuceViews, RegistryKeywordsInAnyCase) {
    // Compares the exact type, since a dynamic_cast to XView would accept a derived control as
    // well.
    auto isPlain = [](XView* v) { return v && typeid(*v) == typeid(XView); };
    for (const char* k : {"basic", "BASIC", "window", "no such keyword", ""}) {
        XView* v = XView::CreateView(k);
        EXPECT_TRUE(isPlain(v)) << k;
        delete v;
    }
    XControlRegistry::Register("toggleSwitch", &XMakeView<Knob>);
    EXPECT_NE(XControlRegistry::Find("TOGGLESWITCH"), nullptr);
    XView* v = XView::CreateView("ToggleSwitch");
    EXPECT_NE(dynamic_cast<Knob*>(v), nullptr);
    delete v;
    // CreateView builds a plain view for "window", yet the registry has no entry for it: the
    // keyword gets the same result as an unknown one.
    EXPECT_EQ(XControlRegistry::Find("window"), nullptr);

    static int textEntryStarts = 0;
    XControlRegistry::SetTextEntryInit([] { ++textEntryStarts; });
    // SetUp has already run this once, before the hook was set. A repeated call must work and run
    // the hook exactly once.
    InitGuiModule();
    EXPECT_EQ(textEntryStarts, 1);
    // Taken out again, or the SetUp of the tests that follow would call it too.
    XControlRegistry::SetTextEntryInit(nullptr);
}

TEST_F(JuceViews, TreesFromTemplateText) {
    XTemplateReader::SetTextSource(&th::test::TemplateFromTable);
    // The first block configures the view the template is applied to. The box is its first child,
    // and "pushparent" makes the box the parent of the next view until "popparent" returns to the
    // root. The array blocks then make three rows and two tails, and the last view has a second
    // template applied to it.
    th::test::TemplateTable()["panel"] =
        "view:basic\n"
        "name:panel\n"
        "frame:0,0,400,300\n"
        "backcolor:10,20,30\n"
        "\n"
        "view:basic\n"
        "name:box\n"
        "frame:10,10,110,60\n"
        "\n"
        "pushparent:\n"
        "view:Window\n"
        "name:inner\n"
        "frame:5,5,25,25\n"
        "\n"
        "popparent:\n"
        "\n"
        "view:basic\n"
        "name:row\n"
        "arraysize:3\n"
        "label:Row %i\n"
        "frame:0,100,40,120\n"
        "\n"
        "view:basic\n"
        "name:tail\n"
        "arraysize:2\n"
        "label:Cut %\n"
        "\n"
        "view:basic\n"
        "name:last\n"
        "addtoview:extra\n";
    // Its first block configures the view named by the caller's block instead of adding another,
    // so "last" gets this label.
    th::test::TemplateTable()["extra"] = "view:basic\nlabel:extra applied\n";

    XView root;
    root.ApplyTemplate("panel");
    EXPECT_EQ(root.Frame(), XRect(0, 0, 400, 300));
    EXPECT_EQ(root.BackColor(), XColor(10, 20, 30));
    XView* box = root.FindView("box", false);
    ASSERT_NE(box, nullptr);
    XView* inner = box->FindView("inner", false);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(typeid(*inner), typeid(XView));
    EXPECT_EQ(inner->ParentView(), box);
    EXPECT_EQ(inner->BackColor(), XColor(10, 20, 30));  // carried from the views before

    std::vector<std::string> labels;
    for (juce::Component* c : root.getChildren())
        if (auto* v = dynamic_cast<XView*>(c)) labels.push_back(v->Label().CStr());
    // The children of the root in template order: the box without a label, three rows counted from
    // 1, two tails and the last view. The lone "%" is dropped from "Cut %". The inner view is
    // missing because it belongs to the box.
    EXPECT_EQ(labels, (std::vector<std::string>{"", "Row 1", "Row 2", "Row 3", "Cut ", "Cut ", "extra applied"}));

    // A missing template applies nothing.
    XView other(XRect(1, 2, 3, 4));
    other.ApplyTemplate("missing");
    EXPECT_EQ(other.getNumChildComponents(), 0);
    XTemplateReader::SetTextSource(nullptr);
    // Deletes the views below the root; the root itself is a local variable.
    th::test::DeleteViewTree(root);
}

TEST_F(JuceViews, AbsurdFramesBuildQuicklyAndDrawIntoBoundedImages) {
    XTemplateReader::SetTextSource(&th::test::TemplateFromTable);
    th::test::TemplateTable()["absurd"] =
        "view:basic\nname:wide\nframe:0,0,2147483647,300\nbackcolor:200,0,0\n\n"
        "view:basic\nname:square\nframe:0,0,100000,100000\nbackcolor:0,0,200\n\n"
        "view:basic\nname:edge\nframe:2147483647,2147483647,-2147483639,-2147483639\n";
    const auto start = std::chrono::steady_clock::now();
    XView root(XRect(0, 0, 400, 300));
    root.ApplyTemplate("absurd");
    // The first block configures the view the template is applied to; the others become its
    // children. The template's coordinates are held within kXTemplateMaxCoordinate, the
    // inverted frame made 10 wide and high.
    const int32 m = kXTemplateMaxCoordinate;
    EXPECT_EQ(root.getName(), "wide");
    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, m, 300));
    ASSERT_EQ(root.getNumChildComponents(), 2);
    XView* square = root.FindView("square", false);
    XView* edge = root.FindView("edge", false);
    ASSERT_TRUE(square && edge);
    EXPECT_EQ(square->getBounds(), juce::Rectangle<int>(0, 0, 100000, 100000));
    // The sides are limited first, which gives m on the left and -m on the right. That frame is
    // reversed, so the right side becomes m + 10, beyond the limit itself; the same happens down
    // the other axis.
    EXPECT_EQ(edge->getBounds(), juce::Rectangle<int>(m, m, 10, 10));
    const XRect frames[] = {XRect(0, 0, 2147483647, 300), XRect(0, 0, 100000, 100000)};
    // The snapshot covers a small corner, so no image of the full frame is needed. The pixel is
    // blue because the square child lies over the red root.
    const juce::Image img = root.createComponentSnapshot(juce::Rectangle<int>(0, 0, 40, 20), true, 1.0f);
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colour(0, 0, 200));

    // A port of such a size keeps it, with an image no larger than the displays.
    const juce::Point<int32> limit = XBackingSizeLimit();
    for (const XRect& frame : frames) {
        XPixmapPort port(frame.Width(), frame.Height(), false);
        EXPECT_EQ(port.Bounds(), XRect(0, 0, frame.Width(), frame.Height()));
        // The port reports the size asked for while its image stops at the limit, separately for
        // width and height: the first frame is cut in width by the limit, and its height of 300 is
        // checked on its own.
        EXPECT_EQ(port.Image().getWidth(), std::min(frame.Width(), limit.x));
        EXPECT_EQ(port.Image().getHeight(), std::min(frame.Height(), limit.y));
        port.FillRectAlpha(XRect(0, 0, frame.Width(), frame.Height()), 100);
        port.Resize(frame.Width(), frame.Height());
    }
    // The image sizes above are the bound; this only catches a stall (a loop over every pixel
    // of the frame takes minutes), with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    XTemplateReader::SetTextSource(nullptr);
    th::test::DeleteViewTree(root);
}

TEST_F(JuceViews, OpaqueViewsPaintTheirBackColourTransparentOnesNothing) {
    XView root(XRect(0, 0, 40, 20));
    root.SetBackColor(XColor(200, 0, 0));
    XView* opaque = new XView(XRect(0, 0, 10, 20));
    opaque->SetBackColor(XColor(0, 0, 200));
    XView* clear = new XView(XRect(20, 0, 30, 20));
    clear->SetBackColor(XColor(0, 200, 0));
    clear->SetTransparent(true);
    root.AddChild(opaque);
    root.AddChild(clear);
    const juce::Image img = root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(img.getPixelAt(5, 10), juce::Colour(0, 0, 200));
    // This pixel lies inside the transparent view, whose own colour is green. Red shows that the
    // root behind it is left visible.
    EXPECT_EQ(img.getPixelAt(25, 10), juce::Colour(200, 0, 0));
    EXPECT_EQ(img.getPixelAt(35, 10), juce::Colour(200, 0, 0));
    th::test::DeleteViewTree(root);
}

// A view drawing past its frame on every side paints only inside it, with children of its own
// (JUCE clips it) and without (it clips itself, as JUCE leaves a childless view unclipped).
TEST_F(JuceViews, AViewDrawingPastItsFramePaintsOnlyInsideIt) {
    class Spilling : public XView {
    public:
        using XView::XView;
        void Draw(XGraphicsPort* port) override {
            // Without clipping this would cover 15,5 to 65,55 in the root, since the frame is
            // 30,20 to 50,40 and the fill goes 15 further on each side.
            port->FillRectColor(XRect(-15, -15, Width() + 15, Height() + 15), XColor(0, 200, 0));
        }
    };
    const juce::Colour red(200, 0, 0), green(0, 200, 0), blue(0, 0, 200);
    for (bool withChild : {false, true}) {
        SCOPED_TRACE(withChild);
        XView root(XRect(0, 0, 80, 60));
        root.SetBackColor(XColor(200, 0, 0));
        auto* spilling = new Spilling(XRect(30, 20, 50, 40));
        root.AddChild(spilling);
        if (withChild) {
            auto* inner = new XView(XRect(0, 0, 4, 4));
            inner->SetBackColor(XColor(0, 0, 200));
            spilling->AddChild(inner);
        }
        EXPECT_EQ(spilling->getNumChildComponents() > 0, withChild);
        const juce::Image img = root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(img.getPixelAt(40, 30), green);
        // The inner view covers the first four pixels of the frame each way, so this corner is
        // blue when it is present. The opposite corner, 49,39, stays green in both rounds.
        EXPECT_EQ(img.getPixelAt(30, 20), withChild ? blue : green);
        EXPECT_EQ(img.getPixelAt(49, 39), green);
        // The first four points touch the frame from outside, one at each side; right and bottom
        // are exclusive, so 50 and 40 are already out. The other four lie further off but still
        // within the reach of the unclipped fill.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {29, 30}, {50, 30}, {40, 19}, {40, 40}, {20, 10}, {60, 50}, {15, 30}, {40, 5}})
            EXPECT_EQ(img.getPixelAt(x, y), red) << x << "," << y;
        th::test::DeleteViewTree(root);
    }
}

TEST_F(JuceViews, DrawSetsUpThePortAndErasesOnlyTheVisibleArea) {
    // The child hangs 10 pixels over its parent's right edge: only its visible part is erased.
    XView parent(XRect(0, 0, 30, 20));
    XView* child = new XView(XRect(0, 0, 40, 20));
    child->SetForeColor(XColor(1, 2, 3));
    child->SetBackColor(XColor(0, 0, 200));
    parent.AddChild(child);

    XPixmapPort port(40, 20);
    port.FillRectColor(XRect(0, 0, 40, 20), XColor(255, 255, 255));
    child->Draw(&port);
    EXPECT_EQ(port.ForeColor(), XColor(1, 2, 3));
    EXPECT_EQ(port.BackColor(), XColor(0, 0, 200));
    EXPECT_EQ(port.TextFlags(), int32(kXJustifyLeft));
    EXPECT_EQ(port.Font(), child->Font()) << "the built-in font";
    port.Flush();
    EXPECT_EQ(port.Image().getPixelAt(29, 10), juce::Colour(0, 0, 200));
    // The port is 40 wide and started white. Column 29 is the last one inside the parent and is
    // erased; column 30 belongs to the hidden part and keeps its white.
    EXPECT_EQ(port.Image().getPixelAt(30, 10), juce::Colour(255, 255, 255));

    // A transparent view leaves the port as it was.
    XPixmapPort untouched(10, 10);
    // A marker colour that differs from the child's, so any set-up of the port by the transparent
    // view would show.
    untouched.SetBackColor(XColor(9, 9, 9));
    child->SetTransparent(true);
    child->Draw(&untouched);
    EXPECT_EQ(untouched.BackColor(), XColor(9, 9, 9));
    th::test::DeleteViewTree(parent);
}

TEST_F(JuceViews, FontTextsNameAnAliasOrFiveItemsWithABoundedHeight) {
    XFontAlias title;
    title.face = "tahoma";
    title.size = 14;
    title.bold = 1;
    XFontRegistry::AddAlias("viewsTestTitle", title);

    XView byAlias;
    byAlias.Configure(Attrs({{"font", "viewsTestTitle"}}));
    // The registry returns one shared object for an alias, so comparing pointers is enough.
    EXPECT_EQ(byAlias.FontPointer(), XFontRegistry::FontByAlias("viewsTestTitle", false));
    XView carried;
    carried.Configure(XMessage());
    EXPECT_EQ(carried.FontPointer(), byAlias.FontPointer()) << "the template default font";

    struct Case {
        const char* text;
        XFont* expected;
        float height;
    };
    // Size 20 gives a height of 24 and size 10 gives 12. Text that is no number counts as 10, and
    // items left out count as off. Sizes of 0, -7 and 2000000000 are still passed to the registry
    // as they are, but the font then has the height of size 10.
    const Case cases[] = {
        {"arial, 20, 1, 0, 0", XFontRegistry::GetFont("arial", 20, true, false, false), 24.0f},
        {" arial ,big", XFontRegistry::GetFont("arial", 10, false, false, false), 12.0f},
        {"arial,0", XFontRegistry::GetFont("arial", 0, false, false, false), 12.0f},
        {"arial,-7", XFontRegistry::GetFont("arial", -7, false, false, false), 12.0f},
        {"arial,2000000000", XFontRegistry::GetFont("arial", 2000000000, false, false, false), 12.0f},
    };
    for (const Case& c : cases) {
        XView v;
        v.Configure(Attrs({{"font", c.text}}));
        EXPECT_EQ(v.FontPointer(), c.expected) << c.text;
        ASSERT_NE(v.FontPointer(), nullptr) << c.text;
        EXPECT_FLOAT_EQ(v.FontPointer()->Height(), c.height) << c.text;
    }
}

TEST_F(JuceViews, DefaultFontAndGuiStyleFollowTheDefaultStyle) {
    XView plain;
    // Depends on the earlier tests having left no default style, which is why this one clears its
    // own at the end.
    ASSERT_EQ(DefaultGuiStyle(), nullptr);
    ASSERT_NE(plain.Font(), nullptr);
    EXPECT_FLOAT_EQ(plain.Font()->Height(), 12.0f) << "the built-in font";
    EXPECT_EQ(plain.GuiStyle(), nullptr);

    XLookAndFeel fallback;
    XLookAndFeel dark;
    SetDefaultGuiStyle(&fallback);
    RegisterGuiStyle(&dark, "viewsTestDark");
    // The view was created before the default existed, so it must look the style up when asked
    // instead of keeping the one from its creation. Its font changes in the same way, from the
    // built-in one to the "medium" alias.
    EXPECT_EQ(plain.GuiStyle(), &fallback);
    EXPECT_EQ(plain.Font(), XFontRegistry::FontByAlias("medium", true));

    XView styled;
    styled.Configure(Attrs({{"guiStyle", "VIEWSTESTDARK"}}));
    EXPECT_EQ(styled.GuiStyle(), &dark);
    styled.Configure(Attrs({{"guiStyle", "noSuchStyle"}}));
    EXPECT_EQ(styled.GuiStyle(), &dark) << "an unknown name keeps the style";
    // The default is a pointer to a local of this test, so it has to be cleared before the style
    // is destroyed.
    SetDefaultGuiStyle(nullptr);
}

}  // namespace
