// The file manager on JUCE under a real display, on small trees in a fresh machine root:
// what the panes list and how their paths show, entering folders, Up and the folder popup,
// renaming in place, new folders, deleting with its questions, and copies and moves on the
// copy thread under the progress dialog, checked on disk afterwards.
#include "juce/filebrowser/XQFileManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileSupport.h"
#include "HostileNamesTable.h"
#include "JuceAppSupport.h"
#include "JuceDialogSupport.h"
#include "JuceViewSupport.h"
#include "TestRoot.h"

#include "platform/Paths.h"
#include "core/XHandler.h"
#include "core/XObjectList.h"
#include "core/XParam.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XTextView.h"
#include "juce/widgets/XButton.h"
#include "juce/widgets/XPopupMenu.h"
#include "juce/widgets/XTextEditView.h"
#include "juce/filebrowser/CopyThread.h"
#include "juce/filebrowser/XFileDialogs.h"
#include "juce/filebrowser/XFileBrowserControls.h"
#include "juce/filebrowser/XQFileBrowser.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

namespace fs = std::filesystem;
using th::test::ClickView;
using th::test::JuceApp;
using th::test::TypeKey;
using th::test::TypeText;
using th::test::WhenModal;

fs::path Host(const std::string& windowsPath) {
    return platform::ToHostPath(windowsPath.c_str());
}

void Write(const std::string& windowsPath, const std::string& text = "data") {
    th::test::WriteFileTextMakingFolders(Host(windowsPath), text);
}

void MakeFolder(const std::string& windowsPath) {
    fs::create_directories(Host(windowsPath));
}

// The dialog templates of the fixtures, served to the template reader, and the keywords.
void InstallTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    const fs::path fixtures = th::test::SourceDir() / "tests/juce/widgets/fixtures/Dialogs";
    for (const char* name : {"OKDialog.txt", "okcanceldialog.txt", "GetTextDialog.txt", "ProgressDialog.txt"})
        th::test::TemplateTable()[std::string("Dialogs\\") + name] = th::test::ReadFileText(fixtures / name);
    XTemplateReader::SetTextSource(&th::test::TemplateFromTable);
    InstallWidgetControls();
    InstallFileBrowserControls();
    XControlRegistry::RegisterBuiltins();  // the registrars run now, as at a framework start
}

// The text of a message dialog's "DialogText".
std::string DialogText(XQDialog& d) {
    auto* message = dynamic_cast<XQMessageDialog*>(&d);
    return message ? message->Text().CStr() : "<no message dialog>";
}

// Records the paths a pane announces as opened.
struct OpenedPaths : XListener {
    ~OpenedPaths() override { DisconnectAll(); }
    void Opened(XString path) { paths.push_back(path.CStr()); }
    std::vector<std::string> paths;
};

// Records every value a parameter takes.
class ValueRecorder : public XHandler {
public:
    void ParamChanged(int32 code, XParam* source, int32) override {
        if (code != kXParamChanged && code != kXParamChangedApproved) return;
        const int32 value = int32(source->Value());
        if (values.empty() || values.back() != value) values.push_back(value);
    }
    std::vector<int32> values;
};

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        JuceApp();
        InstallTemplates();
        root_.SetFrame(XRect(0, 0, 900, 500));
        root_.setVisible(true);
        root_.Attach();
    }
    void TearDown() override {
        for (XView* v : made_) {
            root_.RemoveChild(v);
            delete v;
        }
    }

    // A manager of 900 by 500 whose source pane shows source and destination pane dest.
    XQFileManager* MakeManager(const char* source, const char* dest) {
        auto* manager = new XQFileManager();
        manager->SetFrame(XRect(0, 0, 900, 500));
        root_.AddChild(manager);
        made_.push_back(manager);
        manager->SourcePane()->SetPath(source, true);
        manager->DestPane()->SetPath(dest, true);
        return manager;
    }
    XQFileBrowser* MakeBrowser(const char* path, XRect frame = XRect(0, 0, 400, 400)) {
        auto* browser = new XQFileBrowser("Browser");
        browser->SetFrame(frame);
        root_.AddChild(browser);
        made_.push_back(browser);
        browser->SetPath(path, true);
        return browser;
    }

    // The name column of the pane's rows, in list order.
    static std::vector<std::string> Names(XQFileBrowser* pane) {
        std::vector<std::string> names;
        for (int i = 0; i < pane->List()->CountRows(); ++i) {
            XString text;
            pane->List()->RowAt(i)->GetCellText(1, text);
            names.emplace_back(text.CStr());
        }
        return names;
    }
    static int RowOf(XQFileBrowser* pane, const std::string& name) {
        const std::vector<std::string> names = Names(pane);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return int(i);
        return -1;
    }
    // Selects the rows from first to last name (the list is sorted by name).
    static void Select(XQFileBrowser* pane, const std::string& first, const std::string& last) {
        ASSERT_GE(RowOf(pane, first), 0) << first;
        ASSERT_GE(RowOf(pane, last), 0) << last;
        pane->List()->SelectRange(RowOf(pane, first), RowOf(pane, last), true);
    }

    // Takes the source pane's selection into the destination pane; onProgress acts on the
    // progress dialog once it is up. The text of the error box that follows (answered with
    // OK), empty when none came.
    static std::string TransferThenError(XQFileManager* manager, bool isMove,
                                         const std::function<void(XQDialog&)>& onProgress) {
        // Answers any message box but the progress dialog while the transfer runs.
        class ErrorCatcher : public juce::Timer {
        public:
            void timerCallback() override {
                auto* box = dynamic_cast<XQMessageDialog*>(juce::Component::getCurrentlyModalComponent(0));
                if (!box || dynamic_cast<XProgressDialog*>(box) || !box->isShowing()) return;
                shown = box->Text().CStr();
                box->Accept();
            }
            std::string shown;
        } catcher;
        catcher.startTimer(5);
        WhenModal(onProgress);
        EXPECT_EQ(manager->TransferSelection(true, isMove), kXOk);
        catcher.stopTimer();
        return catcher.shown;
    }

    th::test::ScopedMachineRoot machine_;
    XView root_;
    std::vector<XView*> made_;
};

// ---- listing and paths -----------------------------------------------------------------------

TEST_F(FileManagerTest, PanesListWhatTheApplicationListsAndShowDrivesAndPaths) {
    Write("C:\\autoexec.bat");
    Write("C:\\pagefile.SYS");
    Write("C:\\.hidden");
    MakeFolder("C:\\.config");
    Write("C:\\boot.ini");
    Write("C:\\Audio\\take.wav");
    XQFileBrowser* browser = MakeBrowser("C:\\");
    const std::vector<std::string> names = Names(browser);
    EXPECT_NE(std::find(names.begin(), names.end(), "Audio"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "boot.ini"), names.end());
    for (const char* gone : {"autoexec.bat", "pagefile.SYS", ".hidden", ".config"})
        EXPECT_EQ(std::find(names.begin(), names.end(), gone), names.end()) << gone;

    browser->SetPath("", true);
    EXPECT_EQ(browser->CurrentPath(), XString("Root"));
    EXPECT_GE(RowOf(browser, "C:"), 0) << "every drive root is listed";
    EXPECT_STREQ(browser->PathDisplayText(), "Root");

    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"c:/Audio/", "c|\\Audio\\"},
        {"Q:\\gone\\", "[Missing]"},
        {"C:\\Audio", "C|\\Audio\\"},
    };
    for (const Case& c : cases) {
        browser->SetPath(c.path, true);
        EXPECT_STREQ(browser->PathDisplayText(), c.shown) << c.path;
    }
    browser->SetPath("C:\\Audio\\", true);
    EXPECT_STREQ(browser->FolderDisplayText(0), "Root");
    EXPECT_STREQ(browser->FolderDisplayText(1), "C|");
    EXPECT_STREQ(browser->FolderDisplayText(2), "Audio");
    EXPECT_STREQ(browser->FolderDisplayText(3), "Error");
    EXPECT_STREQ(browser->FilterDisplayText(0), "All Files (*.*)");
    EXPECT_EQ(browser->CurrentFilterExtension(), XString("*"));
    EXPECT_EQ(Names(browser), std::vector<std::string>{"take.wav"});
}

TEST_F(FileManagerTest, APaneWithEveryRowLaysOutPathButtonsListNameAndFilter) {
    auto* browser = new XQFileBrowser("Full");
    browser->SetShowFilters(true);
    browser->SetShowNameField(true);
    browser->SetFrame(XRect(0, 0, 400, 400));
    root_.AddChild(browser);
    made_.push_back(browser);
    EXPECT_EQ(browser->PathText()->Frame(), XRect(50, 0, 395, 28));
    EXPECT_EQ(browser->NewFolderButton()->Frame(), XRect(330, 33, 395, 61));
    EXPECT_EQ(browser->DeleteButton()->Frame(), XRect(260, 33, 325, 61));
    EXPECT_EQ(browser->UpButton()->Frame(), XRect(190, 33, 255, 61));
    EXPECT_EQ(browser->FolderPopup()->Frame(), XRect(5, 33, 185, 61));
    EXPECT_EQ(browser->List()->Frame(), XRect(5, 66, 395, 334));
    EXPECT_EQ(browser->NameField()->Frame(), XRect(71, 341, 395, 365));
    EXPECT_EQ(browser->FilterPopup()->Frame(), XRect(71, 372, 395, 400));
    EXPECT_EQ(browser->List()->ColumnWidth(1), 390 - 50 - 5);

    // Attached again, nothing is made twice.
    const size_t children = browser->getChildren().size();
    root_.RemoveChild(browser);
    root_.AddChild(browser);
    EXPECT_EQ(browser->getChildren().size(), children);
}

// A manager built by code after a view configured in black draws its panes' "Path:" rows
// readably: the panes and their labels take no ground from the views configured before,
// so the text stands on what lies behind them.
TEST_F(FileManagerTest, APaneBuiltByCodeShowsItsPathRowReadably) {
    XView::ResetTemplateDefaults();
    {
        XView black;
        XMessage m(0);
        m.AddColor("backcolor", XColor(0, 0, 0, 255));
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        black.Configure(m);
    }
    MakeFolder("C:\\Audio");
    auto* window = new XView();
    window->SetFrame(XRect(0, 0, 900, 500));
    window->SetBackColor(XColor(212, 208, 200, 255));
    root_.AddChild(window);
    made_.push_back(window);
    auto* manager = new XQFileManager("C:\\Audio\\");
    manager->SetFrame(XRect(0, 0, 900, 500));
    window->AddChild(manager);
    const juce::Image shot = window->createComponentSnapshot(window->getLocalBounds());
    if (const char* keep = std::getenv("TH_KEEP_SNAPSHOT")) {
        juce::FileOutputStream out{juce::File(keep)};
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(shot, out);
    }
    for (XQFileBrowser* pane : {manager->SourcePane(), manager->DestPane()}) {
        SCOPED_TRACE(pane->Name());
        // The "Path:" label's box: the lightest pixel is the ground behind, the darkest the
        // text; they must stand apart.
        const XRect frame = pane->Frame();
        int lightest = -1, darkest = 3 * 255 + 1;
        for (int y = frame.top; y < frame.top + 28; ++y)
            for (int x = frame.left + 5; x < frame.left + 45; ++x) {
                const juce::Colour c = shot.getPixelAt(x, y);
                const int sum = c.getRed() + c.getGreen() + c.getBlue();
                lightest = std::max(lightest, sum);
                darkest = std::min(darkest, sum);
            }
        EXPECT_GE(lightest - darkest, 300) << "ground " << lightest << ", text " << darkest;
    }
}

// ---- navigating ------------------------------------------------------------------------------

TEST_F(FileManagerTest, DoubleClicksEnterFoldersOrRenameUpAndTheFolderPopupGoBack) {
    Write("C:\\a\\b\\note.txt");
    XQFileManager* manager = MakeManager("C:\\a\\", "Root");
    XQFileBrowser* pane = manager->SourcePane();
    // The name column of a manager pane starts the rename; the icon column enters.
    pane->DoDoubleClickList(pane->List()->RowAt(RowOf(pane, "b")), 1);
    EXPECT_TRUE(pane->List()->IsEditing());
    EXPECT_EQ(pane->CurrentPath(), XString("C:\\a\\"));
    EXPECT_EQ(pane->List()->Editor()->Text(), XString("b"));
    pane->List()->Editor()->SetText("b", false);
    XMessage done(kXMsgEditFinished);
    done.AddPointer("texteditview", static_cast<XView*>(pane->List()->Editor()));
    pane->List()->MessageReceived(&done);  // unchanged: nothing renamed
    EXPECT_TRUE(fs::is_directory(Host("C:\\a\\b")));

    pane->DoDoubleClickList(pane->List()->RowAt(RowOf(pane, "b")), 0);
    EXPECT_EQ(pane->CurrentPath(), XString("C:\\a\\b\\"));
    EXPECT_EQ(Names(pane), std::vector<std::string>{"note.txt"});
    // A file's icon column opens nothing in the manager.
    pane->DoDoubleClickList(pane->List()->RowAt(0), 0);
    EXPECT_EQ(pane->CurrentPath(), XString("C:\\a\\b\\"));

    pane->NavigateUp();
    EXPECT_EQ(pane->CurrentPath(), XString("C:\\a\\"));
    pane->FolderParam()->SetValue(1, true);  // the folder popup's "C:"
    EXPECT_EQ(pane->CurrentPath(), XString("C:\\"));
    pane->NavigateUp();
    EXPECT_EQ(pane->CurrentPath(), XString("Root"));
    // At the root a double click enters the drive.
    pane->DoDoubleClickList(pane->List()->RowAt(RowOf(pane, "C:")), 1);
    EXPECT_EQ(pane->CurrentPath(), XString("C:\\"));

    // Without rename on double click a folder is entered whatever the column, and a file
    // is announced.
    XQFileBrowser* plain = MakeBrowser("C:\\a\\", XRect(0, 0, 300, 300));
    OpenedPaths opened;
    plain->FileOpened.Connect(&opened, &OpenedPaths::Opened);
    plain->DoDoubleClickList(plain->List()->RowAt(RowOf(plain, "b")), 1);
    EXPECT_EQ(plain->CurrentPath(), XString("C:\\a\\b\\"));
    plain->DoDoubleClickList(plain->List()->RowAt(0), 1);
    EXPECT_EQ(opened.paths, std::vector<std::string>{"C:\\a\\b\\note.txt"});
}

TEST_F(FileManagerTest, RenamingInPlaceChecksTheNewName) {
    Write("C:\\r\\old.txt", "kept");
    Write("C:\\r\\taken.txt");
    XQFileManager* manager = MakeManager("C:\\r\\", "Root");
    XQFileBrowser* pane = manager->SourcePane();
    auto renameTo = [&](const char* from, const char* to) {
        pane->DoDoubleClickList(pane->List()->RowAt(RowOf(pane, from)), 1);
        ASSERT_TRUE(pane->List()->IsEditing());
        pane->List()->Editor()->SetText(to, false);
        XMessage done(kXMsgEditFinished);
        done.AddPointer("texteditview", static_cast<XView*>(pane->List()->Editor()));
        pane->List()->MessageReceived(&done);
    };
    struct Case {
        const char* to;
        const char* refusal;
    } refused[] = {
        {"bad:name", "A filename cannot contain any of the following characters: \\ / : * ? \" < > |"},
        {"taken.txt", "A file named \"taken.txt\" already exists. Please enter a different name."},
    };
    for (const Case& c : refused) {
        std::string shown;
        WhenModal([&](XQDialog& d) {
            shown = DialogText(d);
            ClickView(d, "OKButton");
        });
        renameTo("old.txt", c.to);
        EXPECT_EQ(shown, c.refusal);
        EXPECT_EQ(th::test::ReadFileText(Host("C:\\r\\old.txt")), "kept");
    }
    renameTo("old.txt", "new.txt");
    EXPECT_FALSE(fs::exists(Host("C:\\r\\old.txt")));
    EXPECT_EQ(th::test::ReadFileText(Host("C:\\r\\new.txt")), "kept");
    EXPECT_EQ(Names(pane), (std::vector<std::string>{"new.txt", "taken.txt"})) << "listed again";
}

// A row whose host name holds a backslash ("x\\y.txt") is renamed in the folder that listed
// it, not in the folder "x" its path seems to name: the new name is judged there, and the name
// that cannot be reached is then refused.
TEST_F(FileManagerTest, ARenameIsJudgedInTheFolderThatListedTheRow) {
    struct Case {
        const char* what;
        const char* taken;  // where a file "taken.txt" is
        const char* to;
        const char* refusal;
    } cases[] = {
        {"a name only the other folder holds", "C:\\R\\x\\taken.txt", "taken.txt", "Could not rename this item."},
        {"a name the row's own folder holds", "C:\\R\\taken.txt", "taken.txt",
         "A file named \"taken.txt\" already exists. Please enter a different name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.taken, "taken");
        th::test::WriteFileText(Host("C:\\R") / "x\\y.txt", "xy");
        XQFileManager* manager = MakeManager("C:\\R\\", "Root");
        XQFileBrowser* pane = manager->SourcePane();
        pane->DoDoubleClickList(pane->List()->RowAt(RowOf(pane, "x\\y.txt")), 1);
        ASSERT_TRUE(pane->List()->IsEditing());
        pane->List()->Editor()->SetText(c.to, false);
        std::string shown;
        WhenModal([&](XQDialog& d) {
            shown = DialogText(d);
            ClickView(d, "OKButton");
        });
        XMessage done(kXMsgEditFinished);
        done.AddPointer("texteditview", static_cast<XView*>(pane->List()->Editor()));
        pane->List()->MessageReceived(&done);
        EXPECT_EQ(shown, c.refusal);
        EXPECT_EQ(th::test::ReadFileText(Host("C:\\R") / "x\\y.txt"), "xy");
        EXPECT_EQ(th::test::ReadFileText(Host(c.taken)), "taken");
        fs::remove_all(Host("C:\\R"));
    }
}

TEST_F(FileManagerTest, NewFolderIsMadeAndEnteredCancelMakesNothing) {
    MakeFolder("C:\\n");
    XQFileBrowser* browser = MakeBrowser("C:\\n\\");
    WhenModal([&](XQDialog& entry) { TypeKey(entry, juce::KeyPress::escapeKey); });
    browser->NewFolder();
    EXPECT_TRUE(fs::is_empty(Host("C:\\n")));
    EXPECT_EQ(browser->CurrentPath(), XString("C:\\n\\"));

    std::string caption;
    WhenModal([&](XQDialog& entry) {
        caption = dynamic_cast<XQMessageDialog&>(entry).Caption().CStr();
        TypeText(entry, "Takes");
        TypeKey(entry, juce::KeyPress::returnKey);
    });
    browser->NewFolder();
    EXPECT_EQ(caption, "Create New Folder");
    EXPECT_TRUE(fs::is_directory(Host("C:\\n\\Takes")));
    EXPECT_EQ(browser->CurrentPath(), XString("C:\\n\\Takes\\"));
}

// ---- deleting --------------------------------------------------------------------------------

TEST_F(FileManagerTest, DeleteAsksOneOfThreeQuestionsAndOnlyOkDeletes) {
    struct Case {
        const char* first;
        const char* last;
        const char* question;
    } cases[] = {
        {"a.txt", "a.txt", "Are you sure you want to delete the selected file?"},
        {"dir", "dir", "Are you sure you want to delete the selected folder?"},
        {"a.txt", "dir", "Are you sure you want to delete all selected files and folders?"},
    };
    for (const Case& c : cases) {
        for (const char* answer : {"closeBox", "CancelButton", "OKButton"}) {
            Write("C:\\d\\a.txt");
            Write("C:\\d\\z.txt");
            Write("C:\\d\\dir\\inner\\deep.txt");
            XQFileManager* manager = MakeManager("C:\\d\\", "C:\\d\\");
            Select(manager->SourcePane(), c.first, c.last);
            std::string asked;
            WhenModal([&](XQDialog& d) {
                asked = DialogText(d);
                ClickView(d, answer);
            });
            manager->Delete();
            EXPECT_EQ(asked, c.question);
            const bool deleted = std::string(answer) == "OKButton";
            EXPECT_EQ(!fs::exists(Host(std::string("C:\\d\\") + c.first)), deleted) << c.first << " " << answer;
            EXPECT_EQ(!fs::exists(Host(std::string("C:\\d\\") + c.last)), deleted) << c.last << " " << answer;
            EXPECT_TRUE(fs::exists(Host("C:\\d\\z.txt")));
            EXPECT_EQ(RowOf(manager->DestPane(), c.last) < 0, deleted) << "the other pane lists it again";
            fs::remove_all(Host("C:\\d"));
        }
    }
}

// ---- copying and moving ----------------------------------------------------------------------

TEST_F(FileManagerTest, CopyingThreeFilesShowsTheBarPerItemAndListsThemInTheOtherPane) {
    for (const char* name : {"one.wav", "three.wav", "two.wav"}) Write(std::string("C:\\src\\") + name, name);
    MakeFolder("C:\\dst");
    XQFileManager* manager = MakeManager("C:\\src\\", "C:\\dst\\");
    Select(manager->SourcePane(), "one.wav", "two.wav");
    EXPECT_TRUE(manager->CopyToDestButton()->IsEnabled());
    EXPECT_FALSE(manager->CopyToSourceButton()->IsEnabled());

    ValueRecorder bar;
    XProgressDialog* progress = nullptr;
    std::string caption;
    WhenModal([&](XQDialog& d) {
        progress = dynamic_cast<XProgressDialog*>(&d);
        ASSERT_NE(progress, nullptr);
        caption = progress->Caption().CStr();
        EXPECT_FALSE(d.FindView("OKButton", true)->isVisible());
        progress->ProgressParam().AddObserver(&bar, 0, false);
    });
    // The pause before the dialog ends is the copy thread's: it is timed where that thread
    // hands the full bar and the end to the GUI thread, which may take either late.
    std::mutex postsLock;
    std::optional<std::chrono::steady_clock::time_point> fullPosted, endPosted;
    JuceApp().WatchPosts([&](const XMessage& m) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> guard(postsLock);
        if (m.What() == XProgressDialog::kMsgSetProgress && m.GetInt32("value") == 100 && !fullPosted) fullPosted = now;
        if (m.What() == XProgressDialog::kMsgEnd && !endPosted) endPosted = now;
    });
    EXPECT_EQ(manager->TransferSelection(true, false), kXOk);
    JuceApp().WatchPosts(nullptr);
    EXPECT_EQ(caption, "Copying Files...");
    EXPECT_EQ(bar.values, (std::vector<int32>{25, 50, 75, 100}));
    ASSERT_TRUE(fullPosted && endPosted);
    EXPECT_GE(*endPosted - *fullPosted, std::chrono::milliseconds(500)) << "the full bar stays half a second";
    for (const char* name : {"one.wav", "three.wav", "two.wav"}) {
        EXPECT_EQ(th::test::ReadFileText(Host(std::string("C:\\dst\\") + name)), name);
        EXPECT_TRUE(fs::exists(Host(std::string("C:\\src\\") + name)));
    }
    EXPECT_EQ(Names(manager->DestPane()), (std::vector<std::string>{"one.wav", "three.wav", "two.wav"}));
}

TEST_F(FileManagerTest, MovingOneFolderTakesItsTreeAndTheGivingPaneKeepsItsRowUntilListed) {
    Write("C:\\src\\tree\\inner\\take.wav", "take");
    MakeFolder("C:\\dst");
    XQFileManager* manager = MakeManager("C:\\src\\", "C:\\dst\\");
    Select(manager->SourcePane(), "tree", "tree");
    std::string caption;
    WhenModal([&](XQDialog& d) { caption = dynamic_cast<XProgressDialog&>(d).Caption().CStr(); });
    EXPECT_EQ(manager->TransferSelection(true, true), kXOk);
    EXPECT_EQ(caption, "Moving File...");
    EXPECT_EQ(th::test::ReadFileText(Host("C:\\dst\\tree\\inner\\take.wav")), "take");
    EXPECT_FALSE(fs::exists(Host("C:\\src\\tree")));
    EXPECT_EQ(Names(manager->DestPane()), std::vector<std::string>{"tree"});
    EXPECT_EQ(Names(manager->SourcePane()), std::vector<std::string>{"tree"});
    manager->SourcePane()->Refresh();
    EXPECT_TRUE(Names(manager->SourcePane()).empty());
}

TEST_F(FileManagerTest, CopyingAFileOntoItselfSkipsItAndStillFillsTheBar) {
    Write("C:\\same\\solo.wav", "solo");
    XQFileManager* manager = MakeManager("C:\\same\\", "C:\\same\\");
    Select(manager->SourcePane(), "solo.wav", "solo.wav");
    ValueRecorder bar;
    WhenModal([&](XQDialog& d) { dynamic_cast<XProgressDialog&>(d).ProgressParam().AddObserver(&bar, 0, false); });
    XObjectList rows;
    ASSERT_EQ(manager->SourcePane()->List()->GetSelectedRows(&rows), kXOk);
    EXPECT_EQ(manager->DestPane()->CopyWithProgress(&rows, false), kXOk) << "a skip is no failure";
    EXPECT_EQ(bar.values.back(), 100);
    EXPECT_EQ(th::test::ReadFileText(Host("C:\\same\\solo.wav")), "solo");
    EXPECT_EQ(Names(manager->DestPane()), std::vector<std::string>{"solo.wav"});
}

TEST_F(FileManagerTest, DecliningOverwriteAllCopiesNothingAcceptingReplaces) {
    for (const char* answer : {"closeBox", "OKButton"}) {
        Write("C:\\src\\a.wav", "new");
        Write("C:\\src\\b.wav", "new");
        Write("C:\\dst\\a.wav", "old");
        XQFileManager* manager = MakeManager("C:\\src\\", "C:\\dst\\");
        Select(manager->SourcePane(), "a.wav", "b.wav");
        std::string question;
        WhenModal([&](XQDialog& d) {
            question = DialogText(d);
            ClickView(d, answer);
        });
        EXPECT_EQ(manager->TransferSelection(true, false), kXOk);
        EXPECT_EQ(question,
                  "At least one of the files being copied has the same name as an existing file. Overwrite all files "
                  "necessary?");
        const bool ok = std::string(answer) == "OKButton";
        EXPECT_EQ(th::test::ReadFileText(Host("C:\\dst\\a.wav")), ok ? "new" : "old") << answer;
        EXPECT_EQ(fs::exists(Host("C:\\dst\\b.wav")), ok) << answer;
        fs::remove_all(Host("C:\\src"));
        fs::remove_all(Host("C:\\dst"));
    }
}

TEST_F(FileManagerTest, ACopyThatCannotWriteEndsTheDialogAndSaysSo) {
    Write("C:\\src\\a.wav");
    MakeFolder("C:\\dst");
    XQFileManager* manager = MakeManager("C:\\src\\", "C:\\dst\\");
    fs::remove_all(Host("C:\\dst"));  // the destination went after it was listed
    Select(manager->SourcePane(), "a.wav", "a.wav");
    const std::string shown = TransferThenError(manager, false, [](XQDialog&) {});
    EXPECT_EQ(shown, "An unknown error occurred during the file transfer.");
    EXPECT_TRUE(fs::exists(Host("C:\\src\\a.wav")));
}

// Escape typed into the progress dialog ends it at once, but the answer is the copy
// thread's, known once it has ended: it runs on through its first item, a folder of 2,000
// files, and finds its second source gone, so the transfer fails and says so. (Should the
// dialog come up only after the thread has taken both items, the transfer is complete and
// says nothing.)
TEST_F(FileManagerTest, EscapeDoesNotPassAFailingTransferOffAsDone) {
    for (int i = 0; i < 2000; ++i) Write("C:\\src\\a\\f" + std::to_string(i) + ".wav");
    Write("C:\\src\\b.wav");
    MakeFolder("C:\\dst");
    XQFileManager* manager = MakeManager("C:\\src\\", "C:\\dst\\");
    Select(manager->SourcePane(), "a", "b.wav");
    const std::string shown = TransferThenError(manager, false, [](XQDialog& progress) {
        fs::remove(Host("C:\\src\\b.wav"));
        progress.HandleEscape();  // as Escape typed into it: the dialog ends with 1
    });
    const bool complete = fs::exists(Host("C:\\dst\\b.wav"));
    EXPECT_EQ(shown, complete ? "" : "An unknown error occurred during the file transfer.");
    EXPECT_TRUE(fs::exists(Host("C:\\dst\\a\\f1999.wav"))) << "the thread ran on after the dialog went";
}

// Closing the progress dialog stops the thread after the item in hand; the answer is that
// the transfer did not end, and both panes list what was done. The first item, a folder of
// 2,000 files, takes long enough that the close comes before the second (should the dialog
// come up only after the thread has taken both items, the transfer is complete and says
// nothing).
TEST_F(FileManagerTest, ClosingTheProgressDialogStopsTheTransferAndRelistsBothPanes) {
    for (int i = 0; i < 2000; ++i) Write("C:\\src\\a\\f" + std::to_string(i) + ".wav");
    Write("C:\\src\\b.wav");
    MakeFolder("C:\\dst");
    XQFileManager* manager = MakeManager("C:\\src\\", "C:\\dst\\");
    Select(manager->SourcePane(), "a", "b.wav");
    const std::string shown = TransferThenError(manager, false, [](XQDialog& progress) {
        // The close box's own message, as a click on it sends: the dialog ends with 2.
        XMessage close(kXMsgCloseRequested);
        progress.MessageReceived(&close);
    });
    const bool complete = fs::exists(Host("C:\\dst\\b.wav"));
    EXPECT_EQ(shown, complete ? "" : "An unknown error occurred during the file transfer.");
    const bool firstDone = fs::exists(Host("C:\\dst\\a"));
    if (firstDone) {
        EXPECT_TRUE(fs::exists(Host("C:\\dst\\a\\f1999.wav"))) << "an item begun is finished";
    }
    std::vector<std::string> listed;
    if (firstDone) listed.push_back("a");
    if (complete) listed.push_back("b.wav");
    EXPECT_EQ(Names(manager->DestPane()), listed);
    EXPECT_EQ(Names(manager->SourcePane()), (std::vector<std::string>{"a", "b.wav"}));
}

// The copy thread asked to stop while it copies an item finishes that item and stops there,
// telling neither Done nor Failed.
TEST_F(FileManagerTest, ACopyThreadStoppedDuringAnItemFinishesItAndStops) {
    Write("C:\\src\\a.wav", "a");
    Write("C:\\src\\b.wav", "b");
    Write("C:\\src\\c.wav", "c");
    MakeFolder("C:\\dst");
    XQFileBrowser* browser = MakeBrowser("C:\\src\\");
    browser->List()->SelectRange(0, 2, true);
    XObjectList rows;
    ASSERT_EQ(browser->List()->GetSelectedRows(&rows), kXOk);
    CopyThread thread(&rows, "C:\\dst\\", false);
    struct Watcher : XListener {
        ~Watcher() override { DisconnectAll(); }
        void Current(const char* path) {
            files.emplace_back(path);
            thread->RequestStop();
        }
        void Ended() { ++ends; }
        CopyThread* thread;
        std::vector<std::string> files;
        int ends = 0;
    } watcher;
    watcher.thread = &thread;
    thread.CurrentFile.Connect(&watcher, &Watcher::Current);
    thread.Done.Connect(&watcher, &Watcher::Ended);
    thread.Failed.Connect(&watcher, &Watcher::Ended);
    ASSERT_TRUE(thread.Start(3));
    while (!thread.IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(thread.GetOutcome(), CopyThread::kStopped);
    EXPECT_EQ(thread.ItemsDone(), 1);
    EXPECT_EQ(watcher.files, std::vector<std::string>{"C:\\src\\a.wav"});
    EXPECT_EQ(watcher.ends, 0);
    EXPECT_EQ(th::test::ReadFileText(Host("C:\\dst\\a.wav")), "a");
    EXPECT_FALSE(fs::exists(Host("C:\\dst\\b.wav")));
    thread.CurrentFile.DisconnectAll();
    thread.Done.DisconnectAll();
    thread.Failed.DisconnectAll();
}

// ---- hostile names ---------------------------------------------------------------------------

// The shared table of names the host allows and Windows never did (HostileNamesTable.h),
// through a pane's copy, move, delete, rename and opening, checked on disk: each operation acts on
// the items shown and selected and on nothing else, never reaches outside the drives, and
// refuses with a message what it cannot do safely. Every dialog but the progress dialog is
// answered OK.
TEST_F(FileManagerTest, HostileNamesEachOperationActsOnTheSelectedItemsOnly) {
    namespace hostile = th::test::hostile;
    using hostile::Op;
    // Answers every message box and question with OK, recording its text.
    class Answerer : public juce::Timer {
    public:
        Answerer() { startTimer(5); }
        ~Answerer() override { stopTimer(); }
        void timerCallback() override {
            auto* box = dynamic_cast<XQMessageDialog*>(juce::Component::getCurrentlyModalComponent(0));
            if (!box || dynamic_cast<XProgressDialog*>(box) || !box->isShowing()) return;
            texts.emplace_back(box->Text().CStr());
            box->Accept();
        }
        std::vector<std::string> texts;
    };

    const hostile::Folders folders{Host("C:\\src"), Host("C:\\dst"), machine_.Path() / "outside"};
    for (const hostile::Case& c : hostile::Cases()) {
        for (Op op : hostile::OpsFor(c)) {
            SCOPED_TRACE(std::string(c.what) + ", " + hostile::OpName(op));
            hostile::MakeFolders(c, folders);
            const hostile::Tree src = hostile::Snapshot(folders.src);
            const hostile::Tree dst = hostile::Snapshot(folders.dst);
            const hostile::Tree outside = hostile::Snapshot(folders.outside);

            auto from = std::make_unique<XQFileBrowser>("From");
            auto to = std::make_unique<XQFileBrowser>("To");
            from->SetRenameOnDoubleClick(true);
            from->SetFrame(XRect(0, 0, 440, 400));
            to->SetFrame(XRect(460, 0, 900, 400));
            root_.AddChild(from.get());
            root_.AddChild(to.get());
            from->SetPath("C:\\src\\", true);
            to->SetPath("C:\\dst\\", true);
            // Every hostile name is listed whole, so the row names the item.
            std::vector<int> rows;
            for (const std::string& name : c.select) {
                rows.push_back(RowOf(from.get(), name));
                ASSERT_GE(rows.back(), 0) << name;
            }
            for (size_t i = 0; i < rows.size(); ++i) from->List()->SelectRange(rows[i], rows[i], i == 0);

            std::vector<std::string> seen;
            OpenedPaths announced;
            from->FileOpened.Connect(&announced, &OpenedPaths::Opened);
            {
                Answerer answerer;
                switch (op) {
                    case Op::Copy:
                    case Op::Move: EXPECT_EQ(to->CopyToBrowser(from.get(), op == Op::Move), kXOk); break;
                    case Op::Delete: from->Delete(); break;
                    case Op::Rename: {
                        from->DoDoubleClickList(from->List()->RowAt(rows[0]), 1);
                        ASSERT_TRUE(from->List()->IsEditing());
                        from->List()->Editor()->SetText(hostile::kRenamed, false);
                        XMessage done(kXMsgEditFinished);
                        done.AddPointer("texteditview", static_cast<XView*>(from->List()->Editor()));
                        from->List()->MessageReceived(&done);
                        break;
                    }
                    case Op::Open: from->DoDoubleClickList(from->List()->RowAt(rows[0]), 0); break;
                }
                seen = answerer.texts;
            }
            from->FileOpened.DisconnectAll();
            if (op == Op::Open) {
                // A folder is entered and a file announced, each by the path that reaches it.
                const hostile::Opened opened = hostile::OpenedFor(c, folders, "C:\\src\\", true);
                EXPECT_EQ(std::string(from->CurrentPath().CStr()),
                          opened.entered.empty() ? "C:\\src\\" : opened.entered);
                EXPECT_EQ(announced.paths, opened.announced.empty() ? std::vector<std::string>{}
                                                                    : std::vector<std::string>{opened.announced});
            }
            const std::vector<std::string> dialogs = hostile::DialogsFor(c, op, folders, true);
            ASSERT_EQ(seen.size(), dialogs.size());
            for (size_t i = 0; i < dialogs.size(); ++i)
                if (!dialogs[i].empty()) {
                    EXPECT_TRUE(hostile::TextMatches(seen[i], dialogs[i])) << seen[i];
                }

            const hostile::Expected expected = hostile::ExpectedAfter(c, op, src, dst);
            EXPECT_EQ(hostile::Snapshot(folders.src), expected.src);
            EXPECT_EQ(hostile::Snapshot(folders.dst), expected.dst);
            EXPECT_EQ(hostile::Snapshot(folders.outside), outside);

            root_.RemoveChild(from.get());
            root_.RemoveChild(to.get());
        }
    }
}

// ---- the manager -----------------------------------------------------------------------------

TEST_F(FileManagerTest, TheKeywordMakesAManagerWhoseButtonsFollowTheSelection) {
    XView* view = XView::CreateView("filemanager");
    auto* manager = dynamic_cast<XQFileManager*>(view);
    ASSERT_NE(manager, nullptr);
    manager->SetFrame(XRect(0, 0, 900, 500));
    root_.AddChild(manager);
    made_.push_back(manager);
    EXPECT_EQ(manager->SourcePane()->CurrentPath(), XString("Root"));
    EXPECT_EQ(manager->SourcePane()->Name(), XString("SourceBrowser"));
    EXPECT_EQ(manager->DestPane()->Name(), XString("DestBrowser"));
    EXPECT_FALSE(manager->SourcePane()->ShowDelete());
    EXPECT_TRUE(manager->SourcePane()->RenameOnDoubleClick());
    for (XButton* b : {manager->CopyToDestButton(), manager->CopyToSourceButton(), manager->MoveToDestButton(),
                       manager->MoveToSourceButton(), manager->DeleteButton()})
        EXPECT_FALSE(b->IsEnabled());
    EXPECT_EQ(manager->SourcePane()->Frame(), XRect(0, 0, 400, 500));
    EXPECT_EQ(manager->DestPane()->Frame(), XRect(500, 0, 900, 500));

    Write("C:\\m\\x.txt");
    manager->SourcePane()->SetPath("C:\\m\\", true);
    manager->DestPane()->SetPath("C:\\m\\", true);
    manager->SourcePane()->List()->SelectRow(0);
    EXPECT_TRUE(manager->CopyToDestButton()->IsEnabled());
    EXPECT_TRUE(manager->MoveToDestButton()->IsEnabled());
    EXPECT_TRUE(manager->DeleteButton()->IsEnabled());
    // The other pane taking the focus takes the selection.
    manager->DestBrowserActivated(true);
    EXPECT_FALSE(manager->SourcePane()->List()->IsRowSelected(0));
    EXPECT_FALSE(manager->CopyToDestButton()->IsEnabled());

    // A pane listed again lists the other one when both show one folder.
    Write("C:\\m\\y.txt");
    manager->SourcePane()->Refresh();
    EXPECT_EQ(Names(manager->DestPane()), (std::vector<std::string>{"x.txt", "y.txt"}));
}

}  // namespace
