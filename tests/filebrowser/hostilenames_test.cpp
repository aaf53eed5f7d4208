// Names the host allows and Windows never did, through the pane's copy, move, delete and
// rename, checked on disk: wildcards, names that differ only in letter case, backslashes,
// dot names and names of 255 bytes. Each operation acts on the items shown and selected,
// and on nothing else; what it cannot do safely it refuses with a message.
#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileDialogsTestSupport.h"
#include "PaneTestSupport.h"
#include "WaitSupport.h"
#include "filebrowser/XQFileBrowser.h"
#include "widgets/XTextEditView.h"

namespace {

namespace fs = std::filesystem;

using th::test::AnswerDialogs;
using th::test::Names;
using th::test::RowNamed;
using th::test::SeenDialog;

// Every entry below a folder: relative host path to contents ("<folder>" for a folder).
using Tree = std::map<std::string, std::string>;

// The path relative to `top` is the key, and the map sorts by it, so two snapshots compare equal
// whatever order the disk lists its entries in. Folders get a marker of their own, so an empty
// folder left behind or lost also shows as a difference.
Tree Snapshot(const fs::path& top) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string relative = entry.path().lexically_relative(top).string();
        tree[relative] = entry.is_directory() ? "<folder>" : th::test::ReadFileText(entry.path());
    }
    return tree;
}

// The tree without the named top-level entries and what lies inside them.
Tree Without(const Tree& tree, const std::vector<std::string>& names) {
    Tree out;
    for (const auto& [path, contents] : tree) {
        bool dropped = false;
        for (const std::string& name : names)
            if (path == name || path.rfind(name + "/", 0) == 0) dropped = true;
        if (!dropped) out[path] = contents;
    }
    return out;
}

// Only the named top-level entries and what lies inside them, renamed to `as` when given.
Tree Only(const Tree& tree, const std::vector<std::string>& names, const std::string& as = "") {
    Tree out;
    for (const auto& [path, contents] : tree)
        for (const std::string& name : names)
            if (path == name || path.rfind(name + "/", 0) == 0)
                out[as.empty() ? path : as + path.substr(name.size())] = contents;
    return out;
}

// On a key present in both trees insert() keeps the entry of `a`. The rename case passes trees
// with no key in common, so nothing is lost there.
Tree Merged(Tree a, const Tree& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// The two flags come last and default to false, so a plain case leaves them out. A single trailing
// `true` sets `unreachable`; `twins` needs `false, true`.
struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // fills the source folder on the host
    std::vector<std::string> select;            // the rows selected, by their names
    bool unreachable = false;                   // every operation must refuse
    bool twins = false;                         // copy and move must refuse
};

// Makes the folders above the file too, the source folder itself included, which is why the test
// creates only the target folder by hand.
void File(const fs::path& path, const std::string& text) {
    th::test::WriteFileTextMakingFolders(path, text);
}

// 251 letters and the 4 characters of ".txt" make 255 bytes, the longest single name the usual
// Linux file systems take.
const std::string kLongest = std::string(251, 'n') + ".txt";  // 255 bytes

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"a folder named with a star beside the names it would match",
         [](const fs::path& src) {
             // Read as a pattern, "data*" would match all three entries here, so a copy, move or
             // delete that expands it changes the neighbours and the trees no longer agree.
             File(src / "data*" / "in.txt", "in data*");
             File(src / "database" / "db.txt", "db");
             File(src / "dataset.txt", "set");
         },
         {"data*"}},
        {"a file named with a question mark beside the names it would match",
         [](const fs::path& src) {
             File(src / "a?c.txt", "literal");
             File(src / "abc.txt", "abc");
             File(src / "axc.txt", "axc");
         },
         {"a?c.txt"}},
        {"a folder named by a lone star",
         [](const fs::path& src) {
             // As a pattern the lone star stands for everything in the folder, so other.txt is the
             // witness that only the folder of that name was taken.
             File(src / "*" / "x.txt", "inside");
             File(src / "other.txt", "other");
         },
         {"*"}},
        {"dot names",
         [](const fs::path& src) {
             // Windows path rules strip a trailing dot, which would turn "trail." into its
             // neighbour "trail". The differing contents show which of the two was acted on.
             File(src / "two..dots." / "in.txt", "dots");
             File(src / "trail.", "trailing dot");
             File(src / "trail", "no dot");
         },
         {"two..dots.", "trail."}},
        {"a name of 255 bytes",
         [](const fs::path& src) {
             File(src / kLongest, "long");
             File(src / "n.txt", "short");
         },
         {kLongest}},
        {"a name holding a backslash beside the path it spells",
         [](const fs::path& src) {
             // On the host this is one file whose name holds a backslash, but the Windows path
             // C:\src\a\b.txt leads to b.txt inside folder a. The two other files show that a
             // refusal touched neither reading of the name.
             File(src / "a\\b.txt", "backslash");
             File(src / "a" / "b.txt", "inside a");
             File(src / "b.txt", "plain b");
         },
         {"a\\b.txt"},
         true},
        {"names that differ only in letter case",
         [](const fs::path& src) {
             // The host keeps both files apart, while under Windows rules the two names are one.
             // Copy and move must therefore refuse; delete still has to remove both and leave
             // keep.txt.
             File(src / "Photo.jpg", "upper");
             File(src / "photo.jpg", "lower");
             File(src / "keep.txt", "keep");
         },
         {"Photo.jpg", "photo.jpg"},
         false,
         true},
    };
    return cases;
}

enum class Op { Copy, Move, Delete, Rename };

const char* OpName(Op op) {
    switch (op) {
        case Op::Copy: return "copy";
        case Op::Move: return "move";
        case Op::Delete: return "delete";
        default: return "rename";
    }
}

class HostileNames : public th::test::ShownHostFixture<900, 400> {
protected:
    // The pane stays with the caller, who takes it out of the host and deletes it. Two panes 400
    // wide at 0 and 450 end at 850, inside the 900-pixel host.
    XQFileBrowser* Pane(const char* path, int left) {
        auto* browser = new XQFileBrowser("Pane");
        browser->SetPath(path, true);
        browser->SetFrame(XRect(left, 0, left + 400, 300));
        host->AddView(browser);
        return browser;
    }
    // Renames the row in place, as a user types over its name.
    static void RenameRow(XQFileBrowser* browser, const std::string& name, const char* newName) {
        // The ASSERT macros return from this helper only, so after a failure the test goes on to
        // its own checks.
        XQFileBrowserListView* list = browser->List();
        ASSERT_EQ(browser->DoDoubleClickList(list->RowAt(RowNamed(list, name)), 1), kXOk);
        ASSERT_NE(list->Editor(), nullptr);
        list->Editor()->SetText(QString::fromUtf8(newName));
        list->Editor()->EditFinished();
        // The rename counts as finished when the list has dropped its editor. The condition also
        // runs Qt's own events on each try, beside the framework's messages.
        ASSERT_TRUE(th::test::DispatchUntil(th::test::FrameworkApp("filebrowser"), [&] {
            QCoreApplication::processEvents();
            return list->Editor() == nullptr;
        }));
    }
};

// Seven cases by four operations, less the renames of the two cases that select two rows, make 26
// rounds. Each round builds its folders afresh, performs one operation through the panes and
// compares both folders on disk with trees worked out from the snapshot taken before.
TEST_F(HostileNames, EachOperationActsOnTheSelectedItemsOnly) {
    for (const Case& c : Cases()) {
        for (Op op : {Op::Copy, Op::Move, Op::Delete, Op::Rename}) {
            if (op == Op::Rename && c.select.size() != 1) continue;
            SCOPED_TRACE(std::string(c.what) + ", " + OpName(op));
            const fs::path src = Host("C:\\src");
            const fs::path dst = Host("C:\\dst");
            // Whatever the round before moved, renamed or left behind must go first, or it would
            // turn up in this round's trees.
            fs::remove_all(src);
            fs::remove_all(dst);
            fs::create_directories(dst);
            c.make(src);
            const Tree before = Snapshot(src);

            XQFileBrowser* from = Pane("C:\\src", 0);
            XQFileBrowser* to = Pane("C:\\dst", 450);
            XQFileBrowserListView* list = from->List();
            // Every hostile name is listed whole, so the row names the item.
            for (const std::string& name : c.select) {
                ASSERT_GE(RowNamed(list, name), 0) << name;
                list->SelectRow(RowNamed(list, name), false);
            }

            // `twins` bars copy and move only; `unreachable` bars all four operations.
            const bool refused = c.unreachable || (c.twins && (op == Op::Copy || op == Op::Move));
            std::vector<SeenDialog> seen;
            size_t dialogs = 0;
            switch (op) {
                case Op::Copy:
                case Op::Move:
                    dialogs = refused ? 1 : 0;
                    // The answers have to be in place before the operation opens a dialog. There
                    // are as many as dialogs expected, and `seen` records those that did appear.
                    AnswerDialogs(std::vector<th::test::Answer>(dialogs, {"OKButton"}), &seen);
                    // The call returns kXOk for a refusal as well, so a refusal is told by its one
                    // dialog and the unchanged trees, not by this result.
                    EXPECT_EQ(kXOk, to->CopyToBrowser(from, op == Op::Move));
                    break;
                case Op::Delete:
                    // The confirmation, then the report of a delete that removed nothing.
                    dialogs = refused ? 2 : 1;
                    AnswerDialogs(std::vector<th::test::Answer>(dialogs, {"OKButton"}), &seen);
                    from->Delete();
                    break;
                case Op::Rename:
                    dialogs = refused ? 1 : 0;
                    AnswerDialogs(std::vector<th::test::Answer>(dialogs, {"OKButton"}), &seen);
                    RenameRow(from, c.select.front(), "renamed");
                    break;
            }
            EXPECT_EQ(seen.size(), dialogs);
            // The count check above does not stop the test, so the size is tested again before the
            // second dialog is read.
            if (refused && op == Op::Delete && seen.size() == 2) {
                EXPECT_EQ(seen[1].text, QString("Could not delete selected files."));
            }

            // These starting values are the whole expectation for a refusal: the source as it was
            // and an empty target.
            Tree expectSrc = before;
            Tree expectDst;
            if (!refused) {
                switch (op) {
                    case Op::Copy: expectDst = Only(before, c.select); break;
                    case Op::Move:
                        expectDst = Only(before, c.select);
                        expectSrc = Without(before, c.select);
                        break;
                    case Op::Delete: expectSrc = Without(before, c.select); break;
                    case Op::Rename:
                        // The selected entry is taken out under its old name and put back under
                        // the new one, contents included, so everything else must be unchanged.
                        expectSrc = Merged(Without(before, c.select), Only(before, c.select, "renamed"));
                        break;
                }
            }
            EXPECT_EQ(Snapshot(src), expectSrc);
            EXPECT_EQ(Snapshot(dst), expectDst);

            host->RemoveView(from);
            host->RemoveView(to);
            delete from;
            delete to;
        }
    }
}

}  // namespace
