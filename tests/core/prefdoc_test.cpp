// The preference document: change tracking of preference parameters and its text form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FileSupport.h"
#include "ParamTestSupport.h"
#include "TestRoot.h"
#include "core/PrefDoc.h"
#include "core/XApplication.h"
#include "core/XParamSet.h"
#include "core/XThreads.h"
#include "core/XStringParam.h"

namespace {

// Checks how PrefDoc observes parameters and turns them into text. Each test registers description
// tables as an XParamSet, hands the set to the document with AddParams, changes values through the
// set or the global FindParam lookup, then compares dirty flag, observer counts or file contents.
// Writing needs a target path set first. The last two tests cover lifetimes in both directions: a
// set destroyed before its document, and a document destroyed before its set.
XParamDesc Row(const char* name, int32 unit, double min, double max, double def, int32 steps, int32 flags) {
    return th::test::ParamRow(name, unit, min, max, def, steps, flags);
}

// Only rows flagged kXParamPreference count as preferences, so these three parameters give two
// observed ones. The empty last entry closes the table, as RegisterAll is passed no length.
const XParamDesc kGuiRows[] = {
    Row("LockWindow", kXUnitOnOff, 0, 1, 0, 1, kXParamPreference),
    Row("IsTransparent", kXUnitOnOff, 0, 1, 1, 1, kXParamPreference),
    Row("NotAPref", kXUnitOnOff, 0, 1, 0, 1, 0),
    XParamDesc(),
};

}  // namespace

TEST(PrefDoc, TracksChangesOfPreferenceParameters) {
    XApplication::SetExitPauses(0, 0);
    {
        XApplication app(0, nullptr, "PrefDocTest");
        XParamSet set("gui");
        set.RegisterAll(kGuiRows, "gui");
        PrefDoc doc;
        EXPECT_STREQ(doc.Name(), "PrefDoc");
        doc.AddParams(&set);
        EXPECT_EQ(doc.CountObserved(), 2);
        EXPECT_FALSE(doc.IsDirty());

        // The change itself succeeds, but without the preference flag it must reach neither the
        // document nor the application.
        EXPECT_TRUE(set.FindParamByName("NotAPref")->SetValue(1, true));
        EXPECT_FALSE(doc.IsDirty());
        EXPECT_FALSE(app.PrefsChanged());

        EXPECT_TRUE(FindParam("gui\\LockWindow")->SetValue(1, true));
        EXPECT_TRUE(doc.IsDirty());
        EXPECT_TRUE(app.PrefsChanged());

        // Both flags are cleared separately, so the next change has to raise each of them again.
        // It sets 0 because IsTransparent starts at 1.
        doc.SetDirty(false);
        app.SetPrefsChanged(false);
        EXPECT_TRUE(FindParam("gui\\IsTransparent")->SetValueApproved(0, true));
        EXPECT_TRUE(doc.IsDirty());
        EXPECT_TRUE(app.PrefsChanged());

        // Without a target path nothing is written.
        EXPECT_EQ(doc.WritePrefs(), kXErrFailed);
        EXPECT_EQ(doc.WriteParams(true), kXErrFailed);
        EXPECT_STREQ(doc.Output(), "");
    }
    // Done after the application object is gone, so that later tests in this process start with
    // the quitting state off.
    SetQuitting(false);
}

TEST(PrefDoc, WritesItsTextToTheTargetPath) {
    XParamSet set("gui");
    set.RegisterAll(kGuiRows, "gui");
    const XParamDesc more[] = {
        Row("Count", kXUnitInteger, 0, 10, 7, 1, kXParamPreference),
        Row("Gain", 0, 0, 1, 0.25, 5, kXParamPreference),
        Row("Name", kXUnitText, 0, 1, 0, 1, kXParamPreference),
        Row("Where", kXUnitTime, 0, 1, 48000, 1, kXParamPreference),
        Row("Choice", kXUnitList, 0, 1, 0, 1, kXParamPreference),
        XParamDesc(),
    };
    XParamSet other("more");
    other.RegisterAll(more, "more");
    // The cast is unchecked and relies on the text unit having produced an XStringParam. The
    // string is set before the document observes this set.
    static_cast<XStringParam*>(other.FindParamByName("Name"))->SetString("Main", false);

    PrefDoc doc;
    doc.AddParams(&set);
    const auto folder = th::test::MakeTempDir("prefdoc");
    const auto path = folder / "prefs.txt";
    doc.SetTargetPath(path.string().c_str());
    ASSERT_EQ(doc.WritePrefs(), kXOk);
    // On/off values appear as words, NotAPref is absent, and there is no [OTHER] section until an
    // entry has been added.
    EXPECT_EQ(th::test::ReadFileText(path),
              "[VERSION]=1\r\n"
              "[PARAMS]\r\n"
              "\"gui\\LockWindow\"=false\r\n"
              "\"gui\\IsTransparent\"=true\r\n");

    doc.AddParams(&other);
    // The two from the first set stay, and Count, Gain, Name and Where join them: 2 + 4 = 6.
    EXPECT_EQ(doc.CountObserved(), 6);  // the list parameter is not observed
    doc.AddOther("count", XToken(kXTokInt, "5", 5));
    doc.AddOther("title", XToken(kXTokString, "Hello"));
    XToken yes(kXTokBool, "true");
    yes.boolValue = 1;
    doc.AddOther("flag", yes);
    doc.AddOther("frame", XToken(kXTokRect, "", 0, 0, 0.0f, XPoint(), XRect(1, 2, 3, 4)));
    doc.AddOther("spot", XToken(kXTokPoint, "", 0, 0, 0.0f, XPoint(5, 6)));
    doc.AddOther("tint", XToken(kXTokColor, "", XColor(7, 8, 9, 10)));
    doc.AddOther("ratio", XToken(kXTokFloat, "", 0, 0, 0.5f));
    // Identifier tokens have no text form here, so this entry leaves no line in the output.
    doc.AddOther("word", XToken(kXTokIdent, "skipped"));
    ASSERT_EQ(doc.WritePrefs(), kXOk);
    // The second save replaces the file instead of appending. Lines keep the order of adding,
    // floats get six decimals (0.25 becomes 0.250000), and the time value is quoted while Gain is
    // not.
    EXPECT_EQ(th::test::ReadFileText(path),
              "[VERSION]=1\r\n"
              "[PARAMS]\r\n"
              "\"gui\\LockWindow\"=false\r\n"
              "\"gui\\IsTransparent\"=true\r\n"
              "\"more\\Count\"=7\r\n"
              "\"more\\Gain\"=0.250000\r\n"
              "\"more\\Name\"=\"Main\"\r\n"
              "\"more\\Where\"=\"48000.000000\"\r\n"
              "[OTHER]\r\n"
              "\"count\"=5\r\n"
              "\"title\"=\"Hello\"\r\n"
              "\"flag\"=true\r\n"
              "\"frame\"=1,2,3,4\r\n"
              "\"spot\"=5,6\r\n"
              "\"tint\"=r:7,g:8,b:9,a:10\r\n"
              "\"ratio\"=0.500000\r\n");
}

TEST(PrefDoc, DirtyFlagFollowsSavesAndGoneParametersAreDropped) {
    // Held by pointer so the set can be destroyed while the document still lives.
    auto set = std::make_unique<XParamSet>("gui");
    set->RegisterAll(kGuiRows, "gui");
    PrefDoc doc;
    doc.AddParams(set.get());
    const auto folder = th::test::MakeTempDir("prefdoc2");
    const auto path = folder / "prefs.txt";
    doc.SetTargetPath(path.string().c_str());

    EXPECT_EQ(doc.WriteParams(false), kXOk);  // not dirty: nothing written
    EXPECT_FALSE(std::filesystem::exists(path));
    FindParam("gui\\LockWindow")->SetValue(1, true);
    // The change made the document dirty, so the same call now writes and then clears the flag.
    EXPECT_EQ(doc.WriteParams(false), kXOk);
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_NE(th::test::ReadFileText(path).find("\"gui\\LockWindow\"=true"), std::string::npos);

    // A save that fails keeps the document dirty.
    FindParam("gui\\LockWindow")->SetValue(0, true);
    doc.SetTargetPath(folder.string().c_str());  // a folder cannot be written as a file
    EXPECT_NE(doc.WriteParams(false), kXOk);
    EXPECT_TRUE(doc.IsDirty());

    // Parameters that go away are no longer observed or written.
    set.reset();
    EXPECT_EQ(doc.CountObserved(), 0);
    doc.SetTargetPath(path.string().c_str());
    // WritePrefs writes even with nothing observed: the headers remain and the earlier LockWindow
    // line is gone.
    ASSERT_EQ(doc.WritePrefs(), kXOk);
    EXPECT_EQ(th::test::ReadFileText(path), "[VERSION]=1\r\n[PARAMS]\r\n");
}

TEST(PrefDoc, DestroyedDocumentIsNoLongerTold) {
    XParamSet set("gui");
    set.RegisterAll(kGuiRows, "gui");
    {
        PrefDoc doc;
        doc.AddParams(&set);
        EXPECT_EQ(FindParam("gui\\LockWindow")->CountObservers(), 1);
    }
    // The document must detach itself on destruction; otherwise the SetValue below would notify an
    // object that no longer exists.
    EXPECT_EQ(FindParam("gui\\LockWindow")->CountObservers(), 0);
    EXPECT_TRUE(FindParam("gui\\LockWindow")->SetValue(1, true));
}
