// Parameter sets: rows, registration, lookup, the factory, registry saving and loading,
// serialisation into messages and back.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ParamTestSupport.h"
#include "StoreTestSupport.h"
#include "TestRoot.h"
#include "core/XApplication.h"
#include "core/XBuffer.h"
#include "core/XBufferIO.h"
#include "core/XMessage.h"
#include "core/XParamSet.h"
#include "core/XThreads.h"
#include "core/XTimeParam.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "platform/Registry.h"

namespace {

// Builds small descriptor tables, feeds them to XParamSet and checks what comes out on each route:
// lookup by path, id and index, messages, and the preference store. A table ends with a
// default-made XParamDesc, and a row with id -1 is looked up by name or position here instead of
// by id. The message tests change the values between writing and restoring, so that a restored
// value cannot be a leftover. The registry tests run an XApplication whose name selects the key,
// read the stored texts back through platform calls, and clear the quitting flag once the
// application is gone.
XParamDesc Row(int32 id, const char* name, int32 unit, double min, double max, double def, int32 steps, int32 flags) {
    XParamDesc row = th::test::ParamRow(name, unit, min, max, def, steps, flags);
    row.id = id;
    return row;
}

// Keeps the codes in the order they arrive, so a test can check both how many notifications came
// and which came first.
class Watcher : public XHandler {
public:
    void ParamChanged(int32 code, XParam*, int32) override { codes.push_back(code); }
    std::vector<int32> codes;
};

// The "gui" rows of the surface application, and an end row.
const XParamDesc kGuiRows[] = {
    Row(-1, "LockWindow", kXUnitOnOff, 0, 1, 0, 1, kXParamPreference),
    Row(-1, "IsTransparent", kXUnitOnOff, 0, 1, 1, 1, kXParamPreference),
    XParamDesc(),
};

// Reads a stored preference past the parameter classes, so that a save is checked without relying
// on the matching load. The backslash in a name such as prefs\Volume is part of the value's name:
// only one key, Prefs, is opened for each application.
std::string PrefValue(const char* app, const char* name) {
    platform::RegKey key = 0;
    std::string key_path = std::string("SOFTWARE\\Tarnholt\\") + app + "\\Prefs";
    if (platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, key_path, key) != kXOk) return "<no key>";
    // Set beforehand because the result of the query is dropped: a value that does not exist
    // leaves this text for the caller to compare.
    std::string value = "<no value>";
    (void)platform::RegQueryString(key, name, value);  // missing: <no value>
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    return value;
}

}  // namespace

TEST(ParamSets, RegisterAllUnderAGroup) {
    XParamSet set("gui");
    EXPECT_STREQ(set.Name(), "gui");
    set.RegisterAll(kGuiRows, "gui");
    // The end row stops the registration and makes no parameter: three rows, two parameters.
    ASSERT_EQ(set.CountParams(), 2);
    // Paths are matched without regard to case, while Path() keeps the spelling of the group and
    // the row.
    XParam* lock = FindParam("gui\\lockwindow");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock, set.ParamAt(0));
    EXPECT_STREQ(lock->Path(), "gui\\LockWindow");
    // The global lookup also takes a format with arguments; here it builds GUI\IsTransparent
    // before searching.
    EXPECT_EQ(FindParam("%s\\%s", "GUI", "IsTransparent"), set.ParamAt(1));
    // The row's default, 1, is the starting value; no one has set it.
    EXPECT_EQ(set.ParamAt(1)->Value(), 1.0);
    EXPECT_EQ(set.ParamAt(2), nullptr);
    EXPECT_EQ(set.ParamAt(-1), nullptr);

    // Within the set, a bare name and a full path find the same parameter, again in any case.
    EXPECT_EQ(set.FindParamByName("LOCKWINDOW"), lock);
    EXPECT_EQ(set.FindParamByName("Gui\\LockWindow"), lock);
    EXPECT_EQ(set.FindParamByName("nothing"), nullptr);

    // A second set with the same paths keeps nothing.
    XParamSet clash("clash");
    clash.RegisterAll(kGuiRows, "gui");
    EXPECT_EQ(clash.CountParams(), 0);
    // The refused registration must not disturb the first one: the path still leads to the first
    // set's parameter.
    EXPECT_EQ(FindParam("gui\\lockwindow"), lock);
}

TEST(ParamSets, EmptyGroupKeepsWithoutRegistering) {
    XParamSet set("loose");
    // Without a group there is no path to register, so the parameters can be reached through the
    // set only: Path() is empty and the global lookup finds nothing.
    set.RegisterAll(kGuiRows, "");
    ASSERT_EQ(set.CountParams(), 2);
    EXPECT_STREQ(set.ParamAt(0)->Path(), "");
    EXPECT_EQ(FindParam("lockwindow"), nullptr);
    EXPECT_EQ(set.FindParamByName("istransparent"), set.ParamAt(1));
    // A row without a name is refused even with a valid group, and so is a null descriptor; both
    // give null and add nothing to handle.
    XParamDesc nameless = Row(1, "", 0, 0, 1, 0, 1, 0);
    EXPECT_EQ(set.CreateFromDescriptor(&nameless, "g", true), nullptr);
    EXPECT_EQ(set.CreateFromDescriptor(nullptr, "g", true), nullptr);
}

TEST(ParamSets, FactoryAndIdsAndOwnership) {
    // The unit of a row decides which kind of parameter the factory makes; the fader row stands
    // for the plain numeric case.
    const XParamDesc rows[] = {
        Row(1, "Time", kXUnitTime, 0, 1, 0, 1, 0),
        Row(2, "Text", kXUnitText, 0, 1, 0, 1, 0),
        Row(3, "List", kXUnitList, 0, 1, 0, 1, 0),
        Row(4, "Level", kXUnitDbFader, -96, 10, 0, 101, 0),
        XParamDesc(),
    };
    // The watcher and the outside parameter are declared before the inner block because both are
    // still used after the set has been destroyed.
    Watcher w;
    XNumericParam outside;
    {
        auto set = std::make_unique<XParamSet>("kinds");
        set->RegisterAll(rows, "kinds");
        ASSERT_EQ(set->CountParams(), 4);
        EXPECT_EQ(set->ParamById(1)->ValueKind(), kXValueTime);
        EXPECT_NE(dynamic_cast<XTimeParam*>(set->ParamById(1)), nullptr);
        EXPECT_EQ(set->ParamById(2)->ValueKind(), kXValueText);
        EXPECT_EQ(set->ParamById(3)->ValueKind(), kXValueList);
        EXPECT_EQ(set->ParamById(4)->ValueKind(), kXValueNumber);
        EXPECT_EQ(set->ParamById(99), nullptr);
        // Level belongs to the set, so this observer will hear of its end when the set is
        // destroyed.
        set->ParamById(4)->AddObserver(&w, 0, false);

        // Parameters added from outside are not owned.
        outside.AddObserver(&w, 0, false);
        // The id comes from the call, not from a descriptor, and ParamById finds the parameter
        // under it like one the set made itself.
        set->AddParam(&outside, 10, false);
        set->MapByPath(&outside);
        EXPECT_EQ(set->ParamById(10), &outside);
    }
    // Had the set deleted the outside parameter, this call would touch dead memory. It also sends
    // the second code that the watcher is expected to hold.
    EXPECT_TRUE(outside.SetValue(1, true));  // still alive after the set went
    outside.RemoveObserver(&w);
    // Exactly two codes: Level going away with the set, then the change of the outside parameter.
    // A third would mean that the set had also announced the end of a parameter it does not own.
    ASSERT_EQ(w.codes.size(), 2u);
    EXPECT_EQ(w.codes[0], kXParamGoingAway);
    EXPECT_EQ(w.codes[1], kXParamChanged);
    // Destroying the set also takes its paths out of the global lookup.
    EXPECT_EQ(FindParam("kinds\\level"), nullptr);
}

TEST(ParamSets, SerialiseAndRestore) {
    // Mixes fixed ids with -1, and numbers with text and time, so the round trip covers entries of
    // different shapes; Scratch is there to be left out.
    const XParamDesc rows[] = {
        Row(-1, "Gain", 0, 0, 10, 0, 11, 0),         Row(7, "Pan", kXUnitPan, 0, 1, 0.5, 101, 0),
        Row(-1, "Label", kXUnitText, 0, 1, 0, 1, 0), Row(8, "Scratch", 0, 0, 10, 0, 11, kXParamNotSaved),
        Row(9, "When", kXUnitTime, 0, 1, 0, 1, 0),   XParamDesc(),
    };
    XParamSet source("source");
    source.RegisterAll(rows, "src");
    source.FindParamByName("Gain")->SetValue(2.5, false);
    source.FindParamByName("Pan")->SetValue(0.3, false);
    static_cast<XStringParam*>(source.FindParamByName("Label"))->SetString("hello", false);
    source.FindParamByName("Scratch")->SetValue(9, false);

    XMessage none;
    // Neither mask asks for values or descriptions, so not even the version field is added.
    source.SerialiseAll(&none, 0);
    source.SerialiseAll(&none, 1);
    EXPECT_EQ(none.CountFields(), 0);

    XMessage message;
    source.SerialiseAll(&message, kXSerialDescription);
    EXPECT_EQ(message.GetInt32("version"), 0);
    const void* data = nullptr;
    int32 size = 0;
    // The pointer leads to the message's bytes; the count is their first four, copied out with
    // memcpy because nothing here promises that they are aligned.
    ASSERT_EQ(message.FindData("serialMem", kXTypeRaw, &data, &size), kXOk);
    int32 count;
    std::memcpy(&count, data, 4);
    EXPECT_EQ(count, 4);  // Gain, Pan, Label, When: Scratch is not saved
    // Raw bytes are one fixed-size item: "version" (25 + 7 + 4) and "serialMem" (25 + 9 +
    // the bytes, no length word) after the header.
    EXPECT_EQ(message.FlattenedSize(), uint32(28 + 36 + 25 + 9 + size));

    // Round trip within the same set after changing the values.
    Watcher w;
    // Only Gain is watched. The silent SetValue that follows adds no code, so the single code
    // counted later comes from Restore.
    source.FindParamByName("Gain")->AddObserver(&w, 0, false);
    source.FindParamByName("Gain")->SetValue(0, false);
    source.FindParamByName("Pan")->SetValue(1, false);
    static_cast<XStringParam*>(source.FindParamByName("Label"))->SetString("", false);
    source.FindParamByName("Scratch")->SetValue(1, false);
    source.Restore(&message, kXSerialDescription);
    EXPECT_EQ(source.FindParamByName("Gain")->Value(), 2.5);
    // 0.3 has no exact binary form, so the trip through a float shows: the result equals
    // double(0.3f), not 0.3. Gain's 2.5 is exact in both widths and comes back unchanged.
    EXPECT_EQ(source.FindParamByName("Pan")->Value(), double(0.3f));  // through a 32-bit float
    EXPECT_STREQ(source.FindParamByName("Label")->Text(), "hello");
    // Scratch is not in the message, so it keeps the 1 set just before instead of going back to 9.
    EXPECT_EQ(source.FindParamByName("Scratch")->Value(), 1.0);
    EXPECT_EQ(w.codes.size(), 1u);  // restored with notification
    // The watcher is declared after the set and is destroyed before it. The set's parameters
    // announce their end to their observers, so a watcher still attached would be called after its
    // own end.
    source.FindParamByName("Gain")->RemoveObserver(&w);

    // Nothing happens without the mask.
    source.FindParamByName("Gain")->SetValue(1, false);
    // The message still holds 2.5 for Gain; with a mask that selects nothing the value stays 1.
    source.Restore(&message, 1);
    EXPECT_EQ(source.FindParamByName("Gain")->Value(), 1.0);

    // Some ids only.
    const int32 ids[] = {7, 42, -1};
    XMessage some;
    source.SerialiseSome(&some, kXSerialValues, ids);
    ASSERT_EQ(some.FindData("serialMem", kXTypeRaw, &data, &size), kXOk);
    std::memcpy(&count, data, 4);
    EXPECT_EQ(count, 2);  // counted, though 42 is not written
    // 17 bytes: the count (4), then one entry for Pan made of a byte (1), the id (4), the mask (4)
    // and the float (4).
    EXPECT_EQ(size, 4 + 1 + 4 + 4 + 4);
    // Moved away from 0.3 so that the check below proves that Pan's entry was applied before the
    // reading stopped.
    source.FindParamByName("Pan")->SetValue(0.9, false);
    source.Restore(&some, kXSerialValues);  // reads past the written entry: stops safely
    EXPECT_EQ(source.FindParamByName("Pan")->Value(), double(0.3f));
}

TEST(ParamSets, RestoreSurvivesBrokenData) {
    // One number and one text, so that the cuts below fall inside a fixed-size value as well as
    // inside a string.
    const XParamDesc rows[] = {Row(1, "A", 0, 0, 10, 0, 11, 0), Row(2, "B", kXUnitText, 0, 1, 0, 1, 0), XParamDesc()};
    XParamSet set("broken");
    set.RegisterAll(rows, "broken");
    XMessage message;
    set.ParamById(1)->SetValue(3, false);
    static_cast<XStringParam*>(set.ParamById(2))->SetString("text", false);
    set.SerialiseAll(&message, kXSerialValues);
    const void* data = nullptr;
    int32 size = 0;
    ASSERT_EQ(message.FindData("serialMem", kXTypeRaw, &data, &size), kXOk);
    const std::string whole(static_cast<const char*>(data), size_t(size));

    // Every truncation, a huge count, an unknown id: the set never reads outside the data.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        XMessage m;
        m.AddData("serialMem", kXTypeRaw, whole.data(), int32(cut), false);
        set.Restore(&m, kXSerialValues);
    }
    std::string huge = whole;
    // Changing both the first and the last byte of the count makes it huge and still positive in
    // either byte order: 02 00 00 00 becomes 7f 00 00 7f, which is 2130706559 when read low byte
    // first.
    huge[0] = '\x7f';
    huge[3] = '\x7f';
    XMessage m;
    m.AddData("serialMem", kXTypeRaw, huge.data(), int32(huge.size()), false);
    // Cleared so that the 3 expected below can only come from the data: entries that are really
    // there are applied before the bytes run out.
    set.ParamById(1)->SetValue(0, false);
    set.Restore(&m, kXSerialValues);
    EXPECT_EQ(set.ParamById(1)->Value(), 3.0);

    XBuffer buffer;
    XBufferIO out(&buffer, true);
    // Built by hand in the layout of the set's own data: a count, then for each entry a byte, the
    // id, the mask and the value.
    out.WriteInt32(2);
    out.WriteUInt8(0);
    out.WriteInt32(99);  // unknown: the rest is not read
    out.WriteInt32(kXSerialValues);
    out.WriteFloat(5);
    out.WriteUInt8(0);
    out.WriteInt32(1);
    out.WriteInt32(kXSerialValues);
    out.WriteFloat(6);
    XMessage unknown;
    unknown.AddData("serialMem", kXTypeRaw, buffer.Data(), int32(buffer.Size()), false);
    set.Restore(&unknown, kXSerialValues);
    // The second entry names a known id and carries 6, but stands behind the unknown one. The 3
    // from the previous restore staying in place shows that it was not reached.
    EXPECT_EQ(set.ParamById(1)->Value(), 3.0);
}

TEST(ParamSets, RestoreFromParamSubMessages) {
    const XParamDesc rows[] = {Row(1, "A", 0, 0, 10, 0, 11, 0), Row(2, "B", kXUnitText, 0, 1, 0, 1, 0),
                               Row(3, "C", 0, 0, 10, 0, 11, 0), XParamDesc()};
    XParamSet set("subs");
    set.RegisterAll(rows, "subs");
    XMessage message;
    XMessage a;
    // The id alone selects the parameter; the name beside it matches nothing in the set and does
    // no harm.
    a.AddInt32("pid", 1);
    a.AddFloat("value", 4);
    a.AddString("name", "ignored");
    message.AddMessage("param", a);
    XMessage b;
    // Without an id the path selects the parameter, in any case, and a text parameter takes its
    // value from a string field.
    b.AddString("path", "SUBS\\b");
    b.AddString("value", "words");
    message.AddMessage("param", b);
    XMessage missing;
    missing.AddInt32("pid", 77);
    message.AddMessage("param", missing);
    XMessage c;
    c.AddInt32("pid", 3);
    c.AddFloat("value", 5);
    message.AddMessage("param", c);
    // There is no serialMem field here, so the values come from the param sub-messages in the
    // order they were added: id 1 gets 4, the path gets its words, and 77 ends the work before id
    // 3 is reached.
    set.Restore(&message, kXSerialValues);
    EXPECT_EQ(set.ParamById(1)->Value(), 4.0);
    EXPECT_STREQ(set.ParamById(2)->Text(), "words");
    EXPECT_EQ(set.ParamById(3)->Value(), 0.0);  // after the missing one: not applied
}

TEST(ParamSets, SavedToAndLoadedFromTheRegistry) {
    // Declared before the application so that it is destroyed after it, and the store's directory
    // outlasts its user.
    th::test::ScopedMachineRoot root;
    XApplication::SetExitPauses(0, 0);
    const XParamDesc rows[] = {
        Row(-1, "LockWindow", kXUnitOnOff, 0, 1, 0, 1, kXParamPreference),
        Row(-1, "Volume", 0, 0, 10, 2, 11, 0),
        Row(-1, "Title", kXUnitText, 0, 1, 0, 1, 0),
        Row(-1, "Scratch", 0, 0, 10, 0, 11, kXParamNotSaved),
        XParamDesc(),
    };
    {
        XApplication app(0, nullptr, "ParamsTest");
        XParamSet set("prefs");
        set.RegisterAll(rows, "prefs");
        set.FindParamByName("LockWindow")->SetValue(1, false);
        set.FindParamByName("Volume")->SetValue(0.5, false);
        static_cast<XStringParam*>(set.FindParamByName("Title"))->SetString("Main", false);
        set.FindParamByName("Scratch")->SetValue(7, false);
        EXPECT_EQ(kXOk, set.SaveToRegistry());
        // Numbers are stored as text with four decimals, so 0.5 reads 0.5000; texts are stored as
        // they are.
        EXPECT_EQ(PrefValue("ParamsTest", "prefs\\LockWindow"), "1.0000");
        EXPECT_EQ(PrefValue("ParamsTest", "prefs\\Volume"), "0.5000");
        EXPECT_EQ(PrefValue("ParamsTest", "prefs\\Title"), "Main");
        // The key exists by now, because the other parameters were saved, but the not-saved one
        // has left no value in it.
        EXPECT_EQ(PrefValue("ParamsTest", "prefs\\Scratch"), "<no value>");

        // Loading: saved values come back, missing ones give the defaults, and a value
        // that exists for a not-saved parameter is loaded all the same.
        EXPECT_EQ(kXOk, app.SetPrefString("prefs\\Scratch", "3"));
        Watcher w;
        set.FindParamByName("Volume")->AddObserver(&w, 0, false);
        // Each saved parameter is moved off its saved value first, so that the checks after
        // loading cannot pass on old values.
        set.FindParamByName("LockWindow")->SetValue(0, false);
        set.FindParamByName("Volume")->SetValue(9, false);
        static_cast<XStringParam*>(set.FindParamByName("Title"))->SetString("", false);
        set.LoadFromRegistry();
        EXPECT_EQ(set.FindParamByName("LockWindow")->Value(), 1.0);
        EXPECT_EQ(set.FindParamByName("Volume")->Value(), 0.5);
        EXPECT_STREQ(set.FindParamByName("Title")->Text(), "Main");
        EXPECT_EQ(set.FindParamByName("Scratch")->Value(), 3.0);
        // The SetValue to 9 was silent; the one code is from loading.
        EXPECT_EQ(w.codes.size(), 1u);
        // Needed before the block ends: the watcher is destroyed before the set, whose parameters
        // still notify their observers as they go.
        set.FindParamByName("Volume")->RemoveObserver(&w);

        XParamSet fresh("fresh");
        const XParamDesc freshRows[] = {Row(-1, "Unsaved", 0, 0, 10, 4, 11, 0), XParamDesc()};
        fresh.RegisterAll(freshRows, "fresh");
        // 8 is neither the default nor a stored value, so ending at 4 shows that loading replaces
        // the current value even when nothing was saved.
        fresh.ParamAt(0)->SetValue(8, false);
        fresh.LoadFromRegistry();
        EXPECT_EQ(fresh.ParamAt(0)->Value(), 4.0);  // the default
    }
    // The flag is global to the process; clearing it lets the tests that run later start with it
    // off.
    SetQuitting(false);
}

// A save whose third write fails (the store refuses it) writes nothing: every stored value
// stays as the last good save left it. A set with nothing to save creates no key.
TEST(ParamSets, ASaveLandsWholeOrNotAtAll) {
    th::test::ScopedMachineRoot root;
    XApplication::SetExitPauses(0, 0);
    const XParamDesc rows[] = {
        Row(-1, "First", 0, 0, 10, 0, 11, 0),
        Row(-1, "Second", kXUnitText, 0, 1, 0, 1, 0),
        Row(-1, "Third", 0, 0, 10, 0, 11, 0),
        Row(-1, "Fourth", 0, 0, 10, 0, 11, 0),
        XParamDesc(),
    };
    {
        XApplication app(0, nullptr, "SaveTest");
        // This set must be saved before the other one, whose first save creates the Prefs key;
        // after that the key's absence could no longer be checked.
        XParamSet unsaved("unsaved");
        const XParamDesc unsavedRows[] = {Row(-1, "Scratch", 0, 0, 10, 0, 11, kXParamNotSaved), XParamDesc()};
        unsaved.RegisterAll(unsavedRows, "unsaved");
        EXPECT_EQ(unsaved.SaveToRegistry(), kXOk);
        EXPECT_EQ(PrefValue("SaveTest", "unsaved\\Scratch"), "<no key>");

        XParamSet set("set");
        set.RegisterAll(rows, "set");
        // Gives the four parameters new values together, so a save that landed in part would show
        // as a mix of old and new.
        auto setAll = [&](double number, const char* text) {
            set.FindParamByName("First")->SetValue(number, false);
            static_cast<XStringParam*>(set.FindParamByName("Second"))->SetString(text, false);
            set.FindParamByName("Third")->SetValue(number, false);
            set.FindParamByName("Fourth")->SetValue(number, false);
        };
        setAll(1, "one");
        ASSERT_EQ(set.SaveToRegistry(), kXOk);

        const std::filesystem::path file = root.Path() / "registry.sqlite3";
        // Makes the database refuse the row of the third parameter. Names are compared in lower
        // case there, hence set\third for a parameter called Third.
        const std::string sql = th::test::RefuseWritesSql("NEW.lname = 'set\\third'");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The application uses the same file, so this connection waits up to five seconds for a
        // lock instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

        setAll(2, "two");
        EXPECT_NE(set.SaveToRegistry(), kXOk);
        // First and Second come before the refused write, so their old values show that it was
        // undone; Fourth shows that the save did not carry on past it.
        EXPECT_EQ(PrefValue("SaveTest", "set\\First"), "1.0000");
        EXPECT_EQ(PrefValue("SaveTest", "set\\Second"), "one");
        EXPECT_EQ(PrefValue("SaveTest", "set\\Third"), "1.0000");
        EXPECT_EQ(PrefValue("SaveTest", "set\\Fourth"), "1.0000");

        // The triggers live in the database file, not in this connection, so closing it would
        // leave them refusing writes.
        ASSERT_EQ(
            sqlite3_exec(db, "DROP TRIGGER refuse_INSERT; DROP TRIGGER refuse_UPDATE;", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        // The same values are saved again without being set anew: a failed save must not leave the
        // set or the store unable to repeat it.
        EXPECT_EQ(set.SaveToRegistry(), kXOk);
        EXPECT_EQ(PrefValue("SaveTest", "set\\Second"), "two");
        EXPECT_EQ(PrefValue("SaveTest", "set\\Fourth"), "2.0000");
    }
    SetQuitting(false);
}
