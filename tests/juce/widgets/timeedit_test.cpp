// Time edits on JUCE, driven by synthetic JUCE key and mouse events: their keywords and
// formats, the layout of the field, typed time characters, SMPTE text normalised or reverted,
// the bound time parameter in both directions, field steps pushed at once, the frame in
// pixels, and the master time edit's position posts.
#include "juce/widgets/XTimeEdit.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "EditTestSupport.h"
#include "JuceViewSupport.h"
#include "ParamTestSupport.h"
#include "core/XApplication.h"
#include "core/XMessage.h"
#include "core/XTimeParam.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

using K = juce::KeyPress;

const XColor kGreen(0, 255, 0, 255);

// The application the master time edit posts to: it keeps what reaches it.
class PostBox : public XApplication {
public:
    PostBox() : XApplication(0, nullptr, "TimeEditTests") {}
    void MessageReceived(XMessage* m) override {
        if (m && m->What() == kXMsgMasterTimePosition) {
            const void* data = nullptr;
            int32 size = 0;
            double v = -1.0;
            if (m->FindData("samplePos", kXTypeDouble, &data, &size) == kXOk && size == sizeof v)
                std::memcpy(&v, data, sizeof v);
            positions.push_back(v);
            return;
        }
        if (m && m->What() == kXMsgEntryRequest) {
            entries.push_back(*m);
            return;
        }
        XApplication::MessageReceived(m);
    }
    std::vector<double> positions;
    std::vector<XMessage> entries;
};

PostBox& App() {
    // One application for the whole program, as in a real one; never destroyed.
    static PostBox* app = [] {
        XApplication::SetExitPauses(0, 0);
        return new PostBox();
    }();
    return *app;
}

XTime Smpte(uint8 h, uint8 m, uint8 s, uint8 f) {
    XTime t(kXTimeSMPTE);
    t.SetSMPTE(h, m, s, f);
    return t;
}

// The minutes of a time, whatever its format.
int Minutes(const XTime& t) {
    XTime smpte(kXTimeSMPTE);
    smpte = t;
    return smpte.Minutes();
}

class JuceTimeEdits : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        row_ = th::test::ParamRow("Locate", kXUnitTime, 0, 1e9);
        param_ = std::make_unique<XTimeParam>(&row_);
        root_.SetFrame(XRect(0, 0, 400, 200));
        root_.setVisible(true);
    }
    void TearDown() override {
        th::test::DeleteViewTree(root_);
        param_.reset();
        App().positions.clear();
        App().entries.clear();
        XView::ResetTemplateDefaults();
    }

    template <class T = XTimeEdit>
    T* Make(XMessage attrs, XRect frame = XRect(10, 10, 210, 34)) {
        auto* e = new T();
        XRect given;
        if (attrs.FindRect("frame", &given) != kXOk) attrs.AddRect("frame", frame);
        attrs.AddColor("backcolor", XColor(0, 0, 0, 255));
        attrs.AddColor("forecolor", kGreen);
        e->Configure(attrs);
        root_.AddChild(e);
        return e;
    }
    XMessage SmpteAttrs(bool bound = true) {
        XMessage m;
        m.AddString("timeformat", "smpte");
        if (bound) m.AddPointer("param", param_.get());
        return m;
    }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) root_.keyPressed(K(*c, juce::ModifierKeys(), *c));
    }
    void Pump() {
        for (int i = 0; i < 8; ++i) App().DispatchOnce(false);
    }

    juce::ScopedJuceInitialiser_GUI gui_;
    XParamDesc row_;
    std::unique_ptr<XTimeParam> param_;
    XView root_;
};

TEST_F(JuceTimeEdits, KeywordsFormatsAndTheFieldFillingTheFrame) {
    RegisterWidgetControls();
    std::unique_ptr<XView> plain(XView::CreateView("timeedit"));
    std::unique_ptr<XView> master(XView::CreateView("MasterTimeEdit"));
    EXPECT_NE(dynamic_cast<XTimeEdit*>(plain.get()), nullptr);
    EXPECT_NE(dynamic_cast<XMasterTimeEdit*>(master.get()), nullptr);

    struct Case {
        const char* word;
        int32 format;
    } cases[] = {{"BBT", kXTimeBBT},         {"bbt", kXTimeBBT},         {"Smpte", kXTimeSMPTE},
                 {"SAMPLES", kXTimeSamples}, {"minutes", kXTimeSamples}, {"", kXTimeSamples}};
    for (const Case& c : cases) {
        XMessage attrs;
        attrs.AddString("timeformat", c.word);
        XTimeEdit* e = Make(attrs);
        EXPECT_EQ(e->TimeFormat(), c.format) << c.word;
        root_.RemoveChild(e);
        delete e;
    }

    // A missing picture keeps the frame and the plain look; the field is a time field that
    // fills the clipping child, inset one pixel.
    XMessage attrs = SmpteAttrs(false);
    attrs.AddString("imagename", "no_such_picture.png");
    XTimeEdit* e = Make(attrs, XRect(10, 10, 130, 34));
    EXPECT_EQ(e->Picture(), nullptr);
    EXPECT_TRUE(e->IsFramed());
    EXPECT_EQ(e->Frame(), XRect(10, 10, 130, 34));
    EXPECT_TRUE(e->EditBox()->IsTimeField());
    EXPECT_EQ(e->ClippingChild()->Frame(), XRect(1, 1, 119, 23));
    EXPECT_EQ(e->EditBox()->Frame(), XRect(0, 0, 118, 22));
    e->SetFrame(XRect(10, 10, 210, 44));
    EXPECT_EQ(e->ClippingChild()->Frame(), XRect(1, 1, 199, 33));
    EXPECT_EQ(e->EditBox()->Frame(), XRect(0, 0, 198, 32));
}

TEST_F(JuceTimeEdits, TypedSmpteTextIsNormalisedOrRevertedAndReachesTheParameter) {
    param_->SetTime(Smpte(0, 0, 5, 0), false);
    XTimeEdit* e = Make(SmpteAttrs());
    EXPECT_EQ(e->Text(), "00:00:05:00");

    // Only digits, ':' and '.' are typed; leaving the field normalises the text.
    e->SetFocus(true);
    Type("1a.2-.3x.4");
    EXPECT_EQ(e->Text(), "1.2.3.4");
    EXPECT_FALSE(root_.keyPressed(K(K::returnKey)));
    EXPECT_EQ(e->Text(), "01:02:03:04");
    EXPECT_TRUE(param_->Time() == Smpte(1, 2, 3, 4));
    EXPECT_TRUE(e->TimeValue() == Smpte(1, 2, 3, 4));

    // A parameter change shows the new time.
    param_->SetTime(Smpte(2, 0, 0, 0), true);
    EXPECT_EQ(e->Text(), "02:00:00:00");

    // Text that normalising cannot repair shows the previous time and leaves the parameter.
    const double before = param_->Value();
    for (const char* bad : {"ab:cd", "1-2:03", "12 34", "00:01:x0:00"}) {
        e->SetText(bad, false);
        e->NotifyEdited();
        EXPECT_EQ(e->Text(), "02:00:00:00") << bad;
        EXPECT_EQ(param_->Value(), before) << bad;
    }
}

TEST_F(JuceTimeEdits, SteppingAFieldPushesTheTimeAtOnceAndCommitsReadTheText) {
    param_->SetTime(Smpte(0, 9, 0, 0), false);
    XTimeEdit* e = Make(SmpteAttrs());
    XEditBox* box = e->EditBox();
    e->SetFocus(true);
    box->SetSelection(XEditPos(3), XEditPos(5), true);
    EXPECT_TRUE(root_.keyPressed(K(K::upKey)));
    EXPECT_EQ(e->Text(), "00:10:00:00");
    EXPECT_TRUE(param_->Time() == Smpte(0, 10, 0, 0));

    // A commit of a text the samples format cannot read shows the value again.
    XMessage attrs;
    attrs.AddString("timeformat", "Samples");
    XTimeEdit* samples = Make(attrs, XRect(10, 50, 210, 74));
    samples->SetText("4800", false);
    samples->NotifyEdited();
    EXPECT_EQ(samples->TimeValue().ToSamples(), 4800.0);
    const XString shown = samples->Text();
    samples->SetText("12:ab", false);
    XMessage commit(kXMsgEditCommit);
    samples->MessageReceived(&commit);
    EXPECT_EQ(samples->Text(), shown.CStr());
    samples->SetText("9600", false);
    samples->MessageReceived(&commit);
    EXPECT_EQ(samples->TimeValue().ToSamples(), 9600.0);
}

TEST_F(JuceTimeEdits, HoldingAStepZoneRepeatsTheStepOnTheApplicationsPulse) {
    param_->SetTime(Smpte(0, 10, 0, 0), false);
    XTimeEdit* e = Make(SmpteAttrs());
    XEditBox* box = e->EditBox();
    e->SetFocus(true);
    box->SetSelection(XEditPos(3), XEditPos(5), true);
    const int x = box->CharX(4);
    ASSERT_EQ(box->CursorAt(XPoint(x, 1)), kXCursorStepUp);

    // Held: one step at once, then one every 300 ms from the looper's pulses.
    box->mouseDown(th::test::LeftButtonEvent(*box, x, 1));
    EXPECT_EQ(Minutes(param_->Time()), 11);
    auto run = [](int ms, const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) App().DispatchOnce(false);
        return std::chrono::steady_clock::now() - start;
    };
    const auto took = run(5000, [this] { return Minutes(param_->Time()) >= 13; });
    const int held = Minutes(param_->Time());
    EXPECT_EQ(held, 13);
    EXPECT_GE(took, std::chrono::milliseconds(550));  // two repeats take two periods
    // Released: the repeat stops.
    box->mouseUp(th::test::LeftButtonEvent(*box, x, 1));
    run(700, [] { return false; });
    EXPECT_EQ(Minutes(param_->Time()), held);
    EXPECT_EQ(Minutes(e->TimeValue()), held);
}

TEST_F(JuceTimeEdits, TheFrameIsDrawnInTheForeColourUnlessNoframe) {
    Make(SmpteAttrs(false));
    XMessage bare = SmpteAttrs(false);
    bare.AddString("style", "noframe");
    XTimeEdit* plain = Make(bare, XRect(10, 50, 210, 74));
    EXPECT_FALSE(plain->IsFramed());
    const juce::Image shot = root_.createComponentSnapshot(root_.getLocalBounds(), false);
    auto green = [&shot](int x, int y) { return shot.getPixelAt(x, y) == juce::Colour(0, 255, 0); };
    int framed = 0;
    int bareTop = 0;
    for (int x = 10; x < 210; ++x) {
        framed += green(x, 10) && green(x, 33);
        bareTop += green(x, 50);
    }
    EXPECT_EQ(framed, 200);
    EXPECT_EQ(bareTop, 0);
    for (int y = 10; y < 34; ++y) EXPECT_TRUE(green(10, y) && green(209, y)) << y;
}

TEST_F(JuceTimeEdits, TheMasterTimeEditPostsItsPositionAfterEachFinishAndWheelTurn) {
    param_->SetTime(Smpte(0, 0, 1, 0), false);
    auto* e = Make<XMasterTimeEdit>(SmpteAttrs());
    e->SetText("00:00:02:00", false);
    e->NotifyEdited();
    Pump();
    ASSERT_EQ(App().positions.size(), 1u);
    EXPECT_DOUBLE_EQ(App().positions[0], Smpte(0, 0, 2, 0).ToSamples());

    // A wheel turn steps the parameter by frames and posts the new position.
    e->MouseWheel(XPoint(5, 5), 1);
    Pump();
    ASSERT_EQ(App().positions.size(), 2u);
    EXPECT_GT(App().positions[1], App().positions[0]);
    EXPECT_DOUBLE_EQ(App().positions[1], param_->Time().ToSamples());

    // BroadcastPosition itself: the finishing step takes the typed text into the parameter,
    // then the position reaches the application.
    e->SetText("00:00:03:00", false);
    e->BroadcastPosition();
    Pump();
    ASSERT_EQ(App().positions.size(), 3u);
    EXPECT_DOUBLE_EQ(App().positions[2], Smpte(0, 0, 3, 0).ToSamples());
    EXPECT_DOUBLE_EQ(param_->Time().ToSamples(), Smpte(0, 0, 3, 0).ToSamples());
}

TEST_F(JuceTimeEdits, ATapAsksTheApplicationForAnEntryOfATimeUnderTime) {
    ASSERT_TRUE(param_->Register("time\\locate"));
    XTimeEdit* e = Make(SmpteAttrs());
    XMessage notouch = SmpteAttrs();
    notouch.AddString("style", "notouch");
    XTimeEdit* untouchable = Make(notouch, XRect(10, 50, 210, 74));
    EXPECT_TRUE(e->Click(XPoint(5, 5)));
    untouchable->Click(XPoint(5, 5));
    Pump();
    ASSERT_EQ(App().entries.size(), 1u);
    const XMessage& m = App().entries[0];
    EXPECT_EQ(m.GetPointer("pView"), static_cast<XView*>(&root_));
    EXPECT_EQ(m.GetPointer("textview"), static_cast<XView*>(e));
    EXPECT_EQ(m.GetPointer("param"), static_cast<XParam*>(param_.get()));
    EXPECT_TRUE(m.GetBool("isTimeEdit"));
    EXPECT_FALSE(m.GetBool("isNumeric"));
    EXPECT_TRUE(m.GetBool("isDateSpinner"));
}

}  // namespace
