// Time edits: formats from the template, typing and normalising SMPTE text, reverting text
// that cannot be read, the bound time parameter, the centred text box, drawing, and the
// master time edit's position announcements.
#include "qt/widgets/XTimeEdit.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstring>

#include "ControlTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XTimeParam.h"
#include "qt/views/XFont.h"

using th::test::CountColor;
using th::test::DispatchUntil;
using th::test::HostImage;
using th::test::Recorder;

namespace {

// Drives time edits in a shown host window with synthetic mouse and key events, or by calling
// their methods directly, then checks the text, the time value, the bound parameter and the drawn
// pixels. The fixture gives each test a fresh host and one time parameter; Smpte builds the
// attributes, Make turns them into an edit inside the host, and TypeIn enters text without
// committing it. Text reaches the parameter only at a commit, so the tests end typing with Return
// or call EditFinished. Position announcements travel through the application's dispatching, which
// the last test has to pump before it can look at them.
XQtApplication& App() {
    return th::test::FrameworkApp("timeedit");
}

// Gives -1.0 for a null message, a missing field or a field of the wrong size, so a bad
// announcement fails the comparison with a real position instead of crashing the test.
double SamplePos(const XMessage* m) {
    const void* data = nullptr;
    int32 size = 0;
    if (!m || m->FindData("samplePos", kXTypeDouble, &data, &size) != kXOk || size != sizeof(double)) return -1.0;
    double v = 0.0;
    // The field comes back as untyped bytes; copying them avoids assuming that they are aligned
    // for a double.
    std::memcpy(&v, data, sizeof v);
    return v;
}

class TimeEdits : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The defaults are static state of XView, so they are reset before a test makes its first
        // view.
        XView::ResetTemplateDefaults();
        host = th::test::ShowHost(400, 200);
        // The descriptor is a fixture member because the parameter is built from its address; the
        // parameter is deleted in TearDown, before the members go.
        row = th::test::ParamRow("Locate", kXUnitTime, 0, 1e9);
        param = new XTimeParam(&row);
    }
    void TearDown() override {
        // The host goes first: edits inside it were given a pointer to the parameter, which must
        // outlive them.
        th::test::DeleteHost(host);
        delete param;
    }
    // Takes the attributes by value, so the frame and colours added here do not reach the caller's
    // message. A frame already in the attributes wins over the argument. The edit is configured
    // before it is added to the host.
    template <class T = XTimeEdit>
    T* Make(XMessage attrs, XRect frame = XRect(10, 10, 210, 40)) {
        auto* e = new T();
        XRect given;
        if (attrs.FindRect("frame", &given) != kXOk) attrs.AddRect("frame", frame);
        attrs.AddColor("backcolor", XColor(0, 0, 0, 255));
        attrs.AddColor("forecolor", XColor(0, 255, 0, 255));
        e->Configure(attrs);
        host->AddView(e);
        return e;
    }
    // With bound set to false the edit gets the format but no parameter.
    XMessage Smpte(bool bound = true) {
        XMessage m(0);
        m.AddString("timeformat", "smpte");
        if (bound) m.AddPointer("param", param);
        return m;
    }
    // Leaves the text uncommitted: no Return is sent, so a test can look at the raw input first.
    // Characters go through the host window one by one and therefore pass the edit's own filter,
    // unlike SetText.
    void TypeIn(XTextEditView* e, const char* text) {
        XPoint p(2, 2);
        // Converts the point in place, because the mouse event is sent to the host and needs
        // window coordinates.
        e->EditBox()->LocalToWindowPoint(p);
        QTest::mouseDClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(p.x, p.y));
        // With everything selected, the first accepted key replaces the old text instead of adding
        // to it.
        e->SelectAll();
        for (const char* c = text; *c; ++c) QTest::keyClick(host, *c);
    }

    XParamDesc row;
    XTimeParam* param = nullptr;
    XQView* host = nullptr;
};

TEST_F(TimeEdits, SmpteEntryIsNormalisedAndSetsTheParameter) {
    XTime start(kXTimeSMPTE);
    start.SetSMPTE(0, 0, 5, 0);
    // Set before the edit exists, so the text expected below shows that a new edit picks up the
    // parameter's current time.
    param->SetTime(start, false);
    XTimeEdit* e = Make(Smpte());
    EXPECT_EQ(e->TimeFormat(), kXTimeSMPTE);
    EXPECT_EQ(e->Text(), "00:00:05:00");
    EXPECT_TRUE(e->EditBox()->IsTimeMode());

    TypeIn(e, "1.2.3.4");
    EXPECT_EQ(e->Text(), "1.2.3.4");
    QTest::keyClick(host, Qt::Key_Return);
    EXPECT_EQ(e->Text(), "01:02:03:04");
    XTime expected(kXTimeSMPTE);
    expected.SetSMPTE(1, 2, 3, 4);
    EXPECT_TRUE(param->Time() == expected);
    EXPECT_TRUE(e->TimeValue() == expected);

    // A parameter change rewrites the text.
    XTime later(kXTimeSMPTE);
    later.SetSMPTE(2, 0, 0, 0);
    // No messages are dispatched between this call and the check, so the text has to change during
    // the call itself.
    param->SetTime(later, true);
    EXPECT_EQ(e->Text(), "02:00:00:00");
}

TEST_F(TimeEdits, UnrepairableTextRevertsAndLeavesTheParameter) {
    XTime start(kXTimeSMPTE);
    start.SetSMPTE(0, 1, 0, 0);
    param->SetTime(start, false);
    XTimeEdit* e = Make(Smpte());
    const double before = param->Value();
    // SetText puts in characters that typing would refuse, which leaves the rejection to
    // EditFinished. Each round must return to one minute, so one bad text cannot affect the next.
    for (const char* bad : {"ab:cd", "1-2:03", "12 34", "00:01:x0:00"}) {
        SCOPED_TRACE(bad);
        e->SetText(bad, false);
        e->EditFinished();
        EXPECT_EQ(e->Text(), "00:01:00:00");
        EXPECT_EQ(param->Value(), before);
    }
    // Letters are refused; digits, ':' and '.' are taken.
    EXPECT_FALSE(e->AcceptChar('a'));
    EXPECT_FALSE(e->AcceptChar('-'));
    EXPECT_TRUE(e->AcceptChar('7'));
    EXPECT_TRUE(e->AcceptChar(':'));
    EXPECT_TRUE(e->AcceptChar('.'));
    // The old text is selected when the letters arrive; a refused key must not delete the
    // selection either.
    TypeIn(e, "ab");
    EXPECT_EQ(e->Text(), "00:01:00:00");
}

TEST_F(TimeEdits, SamplesFormatRevertsTextItCannotRead) {
    XMessage attrs(0);
    attrs.AddString("timeformat", "Samples");
    XTimeEdit* e = Make(attrs);
    EXPECT_EQ(e->TimeFormat(), kXTimeSamples);
    // No parameter is bound here, so the result is read from the edit's own time value.
    e->SetText("4800", false);
    e->EditFinished();
    EXPECT_EQ(e->TimeValue().ToSamples(), 4800.0);
    // Keeps whatever form the edit gave the number, so the revert check does not depend on how
    // samples are formatted.
    const QString shown = e->Text();
    e->SetText("12:ab", false);
    e->EditFinished();
    EXPECT_EQ(e->Text(), shown);
    EXPECT_EQ(e->TimeValue().ToSamples(), 4800.0);
    // The commit reads the text the same way.
    e->SetText("9600", false);
    // The commit message alone must do the reading, as EditFinished is not called for this text.
    XMessage commit(kXMsgEditCommit);
    e->MessageReceived(&commit);
    EXPECT_EQ(e->TimeValue().ToSamples(), 9600.0);
    // A null message has to be tolerated; the test only needs the call to return.
    e->MessageReceived(nullptr);
}

TEST_F(TimeEdits, FormatWordsAndUnknownFormats) {
    struct Case {
        const char* word;
        int32 format;
    };
    // Case does not matter, and unknown or empty words fall back to samples. The word with percent
    // signs would misbehave if it were ever used as a printf format.
    for (const Case& c : {Case{"BBT", kXTimeBBT}, Case{"bbt", kXTimeBBT}, Case{"SMPTE", kXTimeSMPTE},
                          Case{"minutes", kXTimeSamples}, Case{"", kXTimeSamples}, Case{"%s%n", kXTimeSamples}}) {
        SCOPED_TRACE(c.word);
        XMessage attrs(0);
        attrs.AddString("timeformat", c.word);
        XTimeEdit* e = Make(attrs);
        EXPECT_EQ(e->TimeFormat(), c.format);
        // Taken out of the host before it is deleted, so the host keeps no pointer to it.
        host->RemoveView(e);
        delete e;
    }
    // A missing picture keeps the plain look and the frame.
    XMessage pic(0);
    pic.AddString("imagename", "no_such_picture.png");
    pic.AddString("style", "bogus");
    XTimeEdit* e = Make(pic);
    EXPECT_EQ(e->Picture(), nullptr);
    EXPECT_TRUE(e->DrawsFrame());
    EXPECT_EQ(e->Frame(), XRect(10, 10, 210, 40));
}

TEST_F(TimeEdits, TextBoxIsCentredAndDrawnInsideTheFrame) {
    XTimeEdit* e = Make(Smpte(false), XRect(10, 10, 210, 30));
    XFont* font = e->Font();
    ASSERT_NE(font, nullptr);
    const int32 h = font->Height();
    // The centring sums below only make sense while the text is lower than the 20 pixel edit.
    ASSERT_LT(h, 20);
    XView* clip = e->ClippingChild();
    // Integer division rounds the top margin down: a font height of 13 would give (20 - 13) / 2 =
    // 3.
    EXPECT_EQ(clip->Frame().top, (20 - h) / 2);
    EXPECT_EQ(clip->Height(), h);
    EXPECT_EQ(e->EditBox()->Frame(), XRect(0, 0, clip->Width(), h));
    // The box is as wide as a full SMPTE text plus 2 pixels. A width of 66 would put its left edge
    // at (200 - 66) / 2 = 67.
    const int32 w = e->TextWidth("00:00:00:00") + 2;
    EXPECT_EQ(clip->Width(), w);
    EXPECT_EQ(clip->Frame().left, (200 - w) / 2);

    // The frame is outlined in the fore colour; "noframe" leaves it out.
    const QImage image = HostImage(host);
    // The strip is one pixel high and 200 wide, so a count of 200 means an unbroken top line.
    EXPECT_EQ(CountColor(image, XRect(10, 10, 210, 11), QColor(0, 255, 0)), 200);
    XMessage bare = Smpte(true);
    bare.AddString("style", "noframe");
    XTimeEdit* plain = Make(bare, XRect(10, 50, 210, 70));
    EXPECT_FALSE(plain->DrawsFrame());
    // Drawn again, because the first image was taken before this edit was added.
    EXPECT_EQ(CountColor(HostImage(host), XRect(10, 50, 210, 51), QColor(0, 255, 0)), 0);
    // The text shows inside the centred box only.
    EXPECT_GT(
        th::test::CountWhere(HostImage(host), XRect(10, 50, 210, 70), [](const QColor& c) { return c.green() > 100; }),
        10);
}

TEST_F(TimeEdits, MasterTimeEditAnnouncesItsPosition) {
    Recorder positions;
    App().AddHandler(&positions);
    // The recorder is added as a handler first and then named as the receiver for this code.
    App().RegisterHandlerForCode(kXMsgMasterTimePosition, &positions);
    XMasterTimeEdit* e = Make<XMasterTimeEdit>(Smpte());
    e->SetText("00:00:01:00", false);
    e->EditFinished();
    // The announcement arrives only when messages are dispatched. The assertion stops the test
    // here if none comes, before Last is used.
    ASSERT_TRUE(DispatchUntil(App(), [&] { return positions.Count(kXMsgMasterTimePosition) == 1; }));
    // Positions are counted in samples, so 00:00:01:00 equals the sample rate and 00:00:03:00
    // three times that.
    const double oneSecond = XSampleRate();
    EXPECT_DOUBLE_EQ(SamplePos(positions.Last(kXMsgMasterTimePosition)), oneSecond);
    EXPECT_DOUBLE_EQ(param->Value(), oneSecond);

    // Each wheel step moves the parameter and announces the new position.
    e->MouseWheel(XPoint(5, 5), 120);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return positions.Count(kXMsgMasterTimePosition) == 2; }));
    // Only the direction is fixed here, not the size of a wheel step; the next check ties the
    // announced position to the parameter.
    EXPECT_GT(SamplePos(positions.Last(kXMsgMasterTimePosition)), oneSecond);
    EXPECT_DOUBLE_EQ(SamplePos(positions.Last(kXMsgMasterTimePosition)), param->Value());

    // BroadcastPosition itself: the finishing step takes the typed text into the parameter,
    // then the position goes through the application to the handler registered for it.
    e->SetText("00:00:03:00", false);
    e->BroadcastPosition();
    ASSERT_TRUE(DispatchUntil(App(), [&] { return positions.Count(kXMsgMasterTimePosition) == 3; }));
    EXPECT_DOUBLE_EQ(SamplePos(positions.Last(kXMsgMasterTimePosition)), 3 * oneSecond);
    EXPECT_DOUBLE_EQ(param->Value(), 3 * oneSecond);
    // The recorder is a local while the application outlives the test, so both registrations are
    // undone before it goes.
    App().RegisterHandlerForCode(kXMsgMasterTimePosition, nullptr);
    App().RemoveHandler(&positions);
}

}  // namespace
