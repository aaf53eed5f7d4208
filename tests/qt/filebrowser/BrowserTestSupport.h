// Shared pieces of the file browser view tests: the application with the widget and file
// browser keywords and the dialog templates, a tree of files on drive C: of the test's
// machine root, a shown host, the rows of a browser, message dispatch and the answers to
// the modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "FileSupport.h"
#include "QtViewTestSupport.h"
#include "core/XApplication.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "qt/filebrowser/XFileBrowser.h"
#include "qt/filebrowser/XFileBrowserControls.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "qt/views/XQDialog.h"
#include "qt/views/XQView.h"
#include "qt/widgets/XWidgetControls.h"

namespace th::test {

namespace fs = std::filesystem;

inline XQtApplication& BrowserApp() {
    return FrameworkApp("filebrowser");
}

// The application, the keywords and the three dialog templates the operations run.
inline void SetUpBrowserApp() {
    BrowserApp();
    InstallWidgetControls();
    InstallFileBrowserControls();
    InitGuiModule();
    AddDialogTemplates();
}

// The host path of a Windows path of the machine root.
inline fs::path HostPath(const char* windowsPath) {
    return platform::ToHostPath(windowsPath);
}

inline void MakeFile(const char* windowsPath, const std::string& text = "data") {
    th::test::WriteFileText(HostPath(windowsPath), text);
}

inline void MakeFolder(const char* windowsPath) {
    fs::create_directories(HostPath(windowsPath));
}

inline std::string ReadFile(const char* windowsPath) {
    return th::test::ReadFileText(HostPath(windowsPath));
}

inline bool Exists(const char* windowsPath) {
    return fs::exists(HostPath(windowsPath));
}

// Drive C: emptied (and "drives.conf" removed).
inline void EmptyDriveC() {
    const fs::path c = HostPath("C:\\");
    fs::create_directories(c);
    for (const auto& entry : fs::directory_iterator(c)) fs::remove_all(entry.path());
    fs::remove(platform::MachineRoot() / "drives.conf");
}

// Runs dispatch rounds of the application looper until nothing is left.
inline void Drain() {
    for (int i = 0; i < 10000 && BrowserApp().XLooper::DispatchOnce(false); ++i) {}
}

// The name column of every row, in order.
inline std::vector<std::string> RowNames(XFileBrowser* browser) {
    std::vector<std::string> out;
    XListView* list = browser->List();
    for (int i = 0; list && i < list->CountRows(); ++i) {
        XString text;
        list->RowAt(i)->GetCellText(1, text);
        out.push_back(text.CStr());
    }
    return out;
}

inline std::string IconOf(XFileBrowser* browser, int row) {
    XString text;
    if (XListRow* r = browser->List()->RowAt(row)) r->GetCellText(0, text);
    return text.CStr();
}

inline int RowNamed(XFileBrowser* browser, const char* name) {
    const std::vector<std::string> names = RowNames(browser);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

// Selects the rows with these names (exclusively) and delivers the selection messages.
inline void SelectNamed(XFileBrowser* browser, const std::vector<const char*>& names) {
    XListView* list = browser->List();
    list->RowsContainer()->DeselectAll();
    for (const char* name : names) {
        const int row = RowNamed(browser, name);
        EXPECT_GE(row, 0) << name;
        if (row >= 0) list->RowsContainer()->SetRowSelected(row, true, false);
    }
    Drain();
}

// A double click on the row and column, as the list reports it.
inline void DoubleClick(XFileBrowser* browser, const char* name, int column = 1) {
    XListView* list = browser->List();
    const int row = RowNamed(browser, name);
    ASSERT_GE(row, 0) << name;
    const XRect band = list->RowsContainer()->RowBand(row);
    list->DoubleClickAt(XPoint(band.left + 5, (band.top + band.bottom) / 2), column);
    Drain();
}

// Sends a message to a view through its looper and dispatches it.
inline void Post(XHandler* target, XMessage& message) {
    EXPECT_EQ(kXOk, XMessenger(target, nullptr).SendMessage(&message, nullptr));
    Drain();
}

// What a modal dialog showed when it was answered.
struct DialogSeen {
    QString caption;
    QString text;
    QString okLabel;
    QString cancelLabel;
    int count = 0;
};

// Answers the next modal dialog by pressing the named view, recording what it showed.
inline void AnswerDialog(const char* press, DialogSeen* seen, std::function<void(XQDialog*)> before = nullptr) {
    PressWhenShown(press, [seen, before](XQDialog* d) {
        if (seen) {
            ++seen->count;
            if (XView* v = d->FindView("Title")) seen->caption = v->Label();
            if (XView* v = d->FindView("DialogText")) seen->text = v->Label();
            if (XView* v = d->FindView("OKButton")) seen->okLabel = v->Label();
            if (XView* v = d->FindView("CancelButton")) seen->cancelLabel = v->Label();
        }
        if (before) before(d);
    });
}

// A shown host with one full-size root view added by the test.
class BrowserHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpBrowserApp(); }
    void SetUp() override {
        XView::ResetTemplateDefaults();
        EmptyDriveC();
        host = ShowHost(1200, 700);
    }
    void TearDown() override {
        Drain();
        DeleteHost(host);
    }
    // A view of the layout keyword, configured with the frame and any extra template
    // entries, shown in the host and settled.
    template <class View>
    View* MakeByKeyword(const char* keyword, const XRect& frame, const std::function<void(XMessage&)>& extra) {
        auto* view = dynamic_cast<View*>(CreateViewByKeyword(keyword));
        EXPECT_NE(view, nullptr) << keyword;
        XMessage m(0);
        m.AddRect("frame", frame);
        if (extra) extra(m);
        view->Configure(m);
        host->AddView(view);
        Drain();
        return view;
    }

    XQView* host = nullptr;
};

}  // namespace th::test
