// Test support for the file browsers' operations: the Qt framework application with the
// dialog templates, a machine-root fixture with helpers for files on drive C:, and a
// script of dialog answers that records what each answered dialog showed.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "FileSupport.h"
#include "QtViewTestSupport.h"
#include "TestRoot.h"
#include "core/XString.h"
#include "platform/Paths.h"
#include "qt/views/XQDialog.h"
#include "qt/views/XQView.h"
#include "qt/widgets/XTextEditView.h"
#include "qt/widgets/XWidgetControls.h"

namespace th::test {

// The application, the widget controls and the three dialog templates, once per program.
inline void SetUpFileDialogs() {
    static bool done = [] {
        FrameworkApp("filebrowser");
        InstallWidgetControls();
        InitGuiModule();
        AddDialogTemplates();
        return true;
    }();
    (void)done;
}

// What one answered dialog showed.
struct SeenDialog {
    QString caption;
    QString text;
    QString ok;
};

// One answer: the view to press ("OKButton", "CancelButton", "closeBox") and, for a
// text-entry dialog, the text to type first.
struct Answer {
    std::string press;
    const char* type = nullptr;
};

// Answers the next dialogs in order, each once it shows; what they showed is appended to
// `seen` (which must outlive the dialogs).
inline void AnswerDialogs(std::vector<Answer> answers, std::vector<SeenDialog>* seen) {
    if (answers.empty()) return;
    const Answer first = answers.front();
    answers.erase(answers.begin());
    PressWhenShown(first.press.c_str(), [first, answers, seen](XQDialog* dialog) {
        SeenDialog shown;
        if (XView* v = dialog->FindView("Title")) shown.caption = v->Label();
        if (XView* v = dialog->FindView("DialogText")) shown.text = v->Label();
        if (XView* v = dialog->FindView("OKButton")) shown.ok = v->Label();
        seen->push_back(shown);
        if (first.type) {
            if (auto* field = dynamic_cast<XTextEditView*>(dialog->FindView("TextField")))
                field->SetText(QString::fromUtf8(first.type), true);
        }
        AnswerDialogs(answers, seen);
    });
}

// A fresh machine root per test, with helpers for files given by Windows paths.
class FileFixture : public ::testing::Test {
protected:
    ScopedMachineRoot root;

    static void SetUpTestSuite() { SetUpFileDialogs(); }

    static std::filesystem::path Host(const std::string& path) { return platform::ToHostPath(path); }
    static void Write(const std::string& path, const std::string& text) {
        th::test::WriteFileTextMakingFolders(Host(path), text);
    }
    static std::string Read(const std::string& path) { return th::test::ReadFileText(Host(path)); }
    static void Folder(const std::string& path) { std::filesystem::create_directories(Host(path)); }
    static bool IsFile(const std::string& path) { return std::filesystem::is_regular_file(Host(path)); }
    static bool IsFolder(const std::string& path) { return std::filesystem::is_directory(Host(path)); }
    static bool Exists(const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(Host(path), ec));
    }
};

}  // namespace th::test
