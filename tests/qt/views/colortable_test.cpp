// The colour table: names without regard to case, the colour file and where its reading
// stops; the colour picker control.
#include "models/XColorTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include "QtTestApp.h"
#include "TestRoot.h"
#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XColorPicker.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XQtAppGlue.h"

namespace {

// Drops the status, so a missing name shows up only as the colour GetColor leaves behind, which is
// red.
XColor Lookup(const XColorTable& t, const char* name) {
    XColor c;
    (void)t.GetColor(name, c);  // missing: the default colour
    return c;
}

TEST(ColorTable, NamesIgnoreCaseAndMissingNamesAnswerRed) {
    XColorTable t;
    t.SetColor("lcdForeColor", XColor(1, 2, 3, 4));
    XColor c;
    EXPECT_EQ(t.GetColor("LCDFORECOLOR", c), kXOk);
    EXPECT_EQ(c, XColor(1, 2, 3, 4));
    // The same name in other capitals replaces the entry instead of adding one, so the count below
    // stays 1.
    t.SetColor("LcdForeColor", XColor(9, 9, 9, 255));
    EXPECT_EQ(Lookup(t, "lcdforecolor"), XColor(9, 9, 9, 255));
    EXPECT_EQ(t.CountColors(), 1);
    // c still holds 1,2,3,4 from the first lookup, so the next check proves that a failed lookup
    // overwrites the output with opaque red.
    EXPECT_EQ(t.GetColor("nothing", c), kXErrFailed);
    EXPECT_EQ(c, XColor(255, 0, 0, 255));
    EXPECT_EQ(t.GetColor(nullptr, c), kXErrFailed);
}

TEST(ColorTable, ColourFileEntriesAndWhereReadingStops) {
    struct Case {
        const char* text;
        int count;         // colours entered
        const char* last;  // a name that must be present (or "")
    };
    // Entries need no line break between them, and ":" works like "=". Reading ends at the first
    // thing that does not fit, but what was entered before it stays: in "a = 1,2,3; b = 4,5,6" a
    // is kept and b is never reached.
    const Case cases[] = {
        {"a = 1,2,3\nb = 4,5,6\n", 2, "b"},
        {"a = 1,2,3 b = 4,5,6 c : 7,8,9", 3, "c"},
        {"// comment\na = 1,2,3 /* block */ b = 4,5,6", 2, "b"},
        {"a = 1,2,3; b = 4,5,6", 1, "a"},               // ";" is read where a name is expected
        {"a = 1,2,3 Begin = 4,5,6 c = 1,1,1", 1, "a"},  // a keyword is no name
        {"a = 1,2,3,4 b = 4,5,6", 0, ""},               // four components form a rectangle
        {"a = 1,2,3 true = 4,5,6", 1, "a"},
        {"\"q\" = 1,2,3", 0, ""},
        {"a = 7", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        XColorTable t;
        t.LoadText(c.text, static_cast<uint32>(std::string(c.text).size()));
        EXPECT_EQ(t.CountColors(), c.count) << c.text;
        // An empty name means that nothing was entered, so there is no colour to look up.
        if (*c.last) {
            XColor out;
            EXPECT_EQ(t.GetColor(c.last, out), kXOk) << c.text;
            // The file gives three components only; alpha is filled in as opaque.
            EXPECT_EQ(out.alpha, 255);
        }
    }
}

TEST(ColorTable, LoadFileReadsGlobalColors) {
    const auto dir = th::test::MakeTempDir("colors");
    const auto path = dir / "GlobalColors.dat";
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before LoadFile opens it.
    std::ofstream(path) << "lcdBackColor = 0,0,0\nlcdForeColor = 20,200,40\nlcdForeColorLit = 250,250,250\n";
    XColorTable t;
    EXPECT_EQ(t.LoadFile(path.string().c_str(), nullptr), kXOk);
    EXPECT_EQ(Lookup(t, "LCDFORECOLOR"), XColor(20, 200, 40, 255));
    EXPECT_EQ(Lookup(t, "lcdforecolorlit"), XColor(250, 250, 250, 255));
    t.SetColor("keep", XColor(1, 1, 1, 255));
    EXPECT_EQ(t.LoadFile((dir / "missing.dat").string().c_str(), nullptr), kXErrFailed);
    // The failed load removed nothing: three colours from the file and "keep" make 4.
    EXPECT_EQ(t.CountColors(), 4);
    EXPECT_EQ(&GlobalColorTable(), &GlobalColorTable());
}

// Makes the application object on the first call and hands out the same one afterwards. It is
// never deleted, and argc and argv are static so that they live as long as it does.
XQtApplication& App() {
    th::test::QtApp();
    static XQtApplication* app = [] {
        XApplication::SetExitPauses(0, 0);
        static int argc = 1;
        static char name[] = "colortable";
        static char* argv[] = {name, nullptr};
        return new XQtApplication(argc, argv, "colortable");
    }();
    return *app;
}

int gChooserCalls = 0;
XColor gChooserAnswer(0, 0, 0, 255);
// Takes the place of the dialog: counts the call, hands back the prepared colour and returns true,
// as for an accepted choice.
bool FakeChooser(XColor& c) {
    ++gChooserCalls;
    c = gChooserAnswer;
    return true;
}

class ColorPicker : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        gChooserCalls = 0;
    }
    // The chooser is shared by the whole process. Without this, a FakeChooser set by one test
    // would still answer in the test that needs the real dialog.
    void TearDown() override { InstallQtColorChooser(); }
};

TEST_F(ColorPicker, PackedValuesShowTheirColour) {
    XColorPicker picker;
    // Red sits in the lowest byte, then green, then blue: 10 + 20 * 256 + 30 * 65536 = 1971210.
    picker.SetValue(10 | (20 << 8) | (30 << 16));
    EXPECT_EQ(picker.ForeColor(), XColor(10, 20, 30, 255));
    EXPECT_EQ(picker.Value(), 10 | (20 << 8) | (30 << 16));
    EXPECT_EQ(picker.StepCount(), 100u);
    // Qt reports the nearest class that has its own meta object, here the base class.
    EXPECT_STREQ(picker.metaObject()->className(), "XView");
}

TEST_F(ColorPicker, ChosenColourGoesToTheParameterAndTheMessage) {
    XParamDesc desc;
    std::snprintf(desc.name, sizeof desc.name, "colour");
    desc.unit = kXUnitInteger;
    desc.min = 0;
    desc.max = 0xFFFFFF;
    XNumericParam colour(&desc);
    XColorPicker picker;
    picker.SetParam(&colour);
    // Both ends of the range count: 0 to 0xFFFFFF is 0x1000000 steps, in place of the 100 without
    // a parameter.
    EXPECT_EQ(picker.StepCount(), 0x1000000u);
    EXPECT_EQ(kXOk, picker.SetMessage(new XMessage(5150)));
    SetColorChooser(&FakeChooser);
    gChooserAnswer = XColor(1, 2, 3, 255);
    picker.MouseDown(XPoint(1, 1), 1);
    EXPECT_EQ(gChooserCalls, 1);
    // The choice is packed before it reaches the parameter: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(colour.Value(), 1 | (2 << 8) | (3 << 16));
    EXPECT_EQ(picker.Value(), 1 | (2 << 8) | (3 << 16));
    EXPECT_EQ(picker.ForeColor(), XColor(1, 2, 3, 255));

    // A disabled picker does not open the chooser.
    picker.SetEnabled(false);
    picker.MouseDown(XPoint(1, 1), 1);
    EXPECT_EQ(gChooserCalls, 1);
    picker.SetParam(nullptr);
}

TEST_F(ColorPicker, OpensTheToolkitColourDialog) {
    XColorPicker picker;
    picker.SetValue(0x000080);
    bool sawDialog = false;
    // MouseDown does not return until the modal dialog closes, so the timer is set beforehand and
    // fires inside the dialog's own event loop. It must accept the dialog, or the test would hang
    // there.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The packed 0x000080 has only its low byte set, so the dialog has to start with red 128.
        sawDialog = dialog->currentColor() == QColor(0x80, 0, 0);
        dialog->setCurrentColor(QColor(12, 34, 56));
        dialog->accept();
    });
    picker.MouseDown(XPoint(0, 0), 1);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(picker.ForeColor(), XColor(12, 34, 56, 255));
}

TEST_F(ColorPicker, DrawsAFramedSwatch) {
    XQView host;
    host.resize(100, 60);
    host.show();
    auto* picker = new XColorPicker();
    picker->SetFrame(XRect(10, 10, 40, 30));
    picker->SetValue(200 | (100 << 8) | (50 << 16));
    host.AddView(picker);
    // Paints the pending update now, so that the pixmap read next already holds the swatch.
    host.FlushUpdate();
    const QImage image = host.WidgetPort()->Pixmap()->toImage();
    // The first point lies inside the swatch; the other two lie on its left edge (x 10) and its
    // top edge (y 10), where the black frame runs.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(200, 100, 50));
    EXPECT_EQ(image.pixelColor(10, 15), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(25, 10), QColor(0, 0, 0));
    // Taken out of the host first, so that the host does not keep a pointer to a deleted view.
    host.RemoveView(picker);
    delete picker;
}

}  // namespace
