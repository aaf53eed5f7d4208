// Names the host allows and Windows never did (the shared table of HostileNamesTable.h),
// through the pane's copy, move, delete, rename and opening, checked on disk. Each operation acts on
// the items shown and selected, and on nothing else; what it cannot do safely it refuses
// with a message.
#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileDialogsTestSupport.h"
#include "HostileNamesTable.h"
#include "PaneTestSupport.h"
#include "WaitSupport.h"
#include "qt/filebrowser/XQFileBrowser.h"
#include "qt/widgets/XTextEditView.h"

namespace {

namespace fs = std::filesystem;
namespace hostile = th::test::hostile;

using hostile::Op;
using th::test::AnswerDialogs;
using th::test::RowNamed;
using th::test::SeenDialog;

class HostileNames : public th::test::ShownHostFixture<900, 400> {
protected:
    XQFileBrowser* Pane(const char* path, int left) {
        auto* browser = new XQFileBrowser("Pane");
        browser->SetPath(path, true);
        browser->SetFrame(XRect(left, 0, left + 400, 300));
        host->AddView(browser);
        return browser;
    }
    // Renames the row in place, as a user types over its name.
    static void RenameRow(XQFileBrowser* browser, const std::string& name, const char* newName) {
        XQFileBrowserListView* list = browser->List();
        ASSERT_EQ(browser->DoDoubleClickList(list->RowAt(RowNamed(list, name)), 1), kXOk);
        ASSERT_NE(list->Editor(), nullptr);
        list->Editor()->SetText(QString::fromUtf8(newName));
        list->Editor()->EditFinished();
        ASSERT_TRUE(th::test::DispatchUntil(th::test::FrameworkApp("filebrowser"), [&] {
            QCoreApplication::processEvents();
            return list->Editor() == nullptr;
        }));
    }
};

TEST_F(HostileNames, EachOperationActsOnTheSelectedItemsOnly) {
    const hostile::Folders folders{Host("C:\\src"), Host("C:\\dst"), root.Path() / "outside"};
    for (const hostile::Case& c : hostile::Cases()) {
        for (Op op : hostile::OpsFor(c)) {
            SCOPED_TRACE(std::string(c.what) + ", " + hostile::OpName(op));
            hostile::MakeFolders(c, folders);
            const hostile::Tree src = hostile::Snapshot(folders.src);
            const hostile::Tree dst = hostile::Snapshot(folders.dst);
            const hostile::Tree outside = hostile::Snapshot(folders.outside);

            XQFileBrowser* from = Pane("C:\\src", 0);
            XQFileBrowser* to = Pane("C:\\dst", 450);
            XQFileBrowserListView* list = from->List();
            // Every hostile name is listed whole, so the row names the item.
            for (const std::string& name : c.select) {
                ASSERT_GE(RowNamed(list, name), 0) << name;
                list->SelectRow(RowNamed(list, name), false);
            }

            // This edition's file rows open nothing (a double click on the name renames).
            const std::vector<std::string> dialogs = hostile::DialogsFor(c, op, folders, false);
            std::vector<SeenDialog> seen;
            AnswerDialogs(std::vector<th::test::Answer>(dialogs.size(), {"OKButton"}), &seen);
            XResult opened = kXOk;
            switch (op) {
                case Op::Copy:
                case Op::Move: EXPECT_EQ(to->CopyToBrowser(from, op == Op::Move), kXOk); break;
                case Op::Delete: from->Delete(); break;
                case Op::Rename: RenameRow(from, c.select.front(), hostile::kRenamed); break;
                case Op::Open:
                    opened = from->DoDoubleClickList(list->RowAt(RowNamed(list, c.select.front())), 0);
                    break;
            }
            ASSERT_EQ(seen.size(), dialogs.size());
            for (size_t i = 0; i < dialogs.size(); ++i)
                if (!dialogs[i].empty()) {
                    EXPECT_TRUE(hostile::TextMatches(seen[i].text.toStdString(), dialogs[i]))
                        << seen[i].text.toStdString();
                }

            if (op == Op::Open) {
                // A folder is entered; a file opens nothing in this edition.
                const hostile::Opened want = hostile::OpenedFor(c, folders, "C:\\src\\", false);
                EXPECT_EQ(std::string(from->CurrentPath().CStr()), want.entered.empty() ? "C:\\src\\" : want.entered);
                EXPECT_EQ(opened, hostile::OpenRefused(c, folders, false) ? kXErrFailed : kXOk);
            }

            const hostile::Expected expected = hostile::ExpectedAfter(c, op, src, dst);
            EXPECT_EQ(hostile::Snapshot(folders.src), expected.src);
            EXPECT_EQ(hostile::Snapshot(folders.dst), expected.dst);
            EXPECT_EQ(hostile::Snapshot(folders.outside), outside);

            host->RemoveView(from);
            host->RemoveView(to);
            delete from;
            delete to;
        }
    }
}

}  // namespace
