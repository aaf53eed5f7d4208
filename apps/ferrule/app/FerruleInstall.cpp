// Ferrule's installs: the selected rows of the package list and the single install, run by
// the engine's InstallFlow with this application as its host and its dialogs; and the
// package build, run by the engine's builder the same way.
#include <cstdio>
#include <string>

#include "app/Ferrule.h"
#include "core/XLog.h"
#include "core/XPrintableText.h"
#include "core/XObjectList.h"
#include "engine/InstallFlow.h"
#include "engine/InstallerPaths.h"
#include "engine/PackageBuilder.h"
#include "juce/views/XControl.h"
#include "juce/views/XFont.h"
#include "juce/widgets/XListView.h"
#include "juce/views/XQPopupWindow.h"

namespace {

constexpr const char* kSingleInstallTemplate = "SingleInstallWindow.txt";

}  // namespace

class Ferrule::RunningInstall {
public:
    explicit RunningInstall(Ferrule& program) : program_(program) { program_.SetInstalling(true); }
    ~RunningInstall() { program_.SetInstalling(false); }
    RunningInstall(const RunningInstall&) = delete;
    RunningInstall& operator=(const RunningInstall&) = delete;

private:
    Ferrule& program_;
};

XResult Ferrule::InstallSelectedPackages(bool repair) {
    if (!list_) return kXErrFailed;
    DisableButtons();
    RunningInstall running(*this);

    // The flow works on copies of the selected rows; the shown rows are looked up again
    // by name when one of them has been installed.
    XObjectList selected;
    (void)list_->GetSelectedRows(&selected);  // refused only for no list to fill
    std::vector<PackageRow> rows;
    for (int32 i = 0; i < selected.CountItems(); ++i) {
        auto* shown = static_cast<XListRow*>(selected.ItemAt(i));
        if (!shown) {
            SetProgress("Package install failed. Could not access list rows.", -1);
            return kXErrFailed;
        }
        PackageRow row;
        for (int32 cell = 0; cell < kPackageRowCells; ++cell) shown->GetCellText(cell, row.cells[size_t(cell)]);
        row.tag = shown->tag;
        rows.push_back(row);
    }
    InstallFlow flow(state_, *this, *dialogs_, records_);
    return flow.InstallRows(rows, repair, [this](const PackageRow& row) { RowInstalled(row); });
}

void Ferrule::RowInstalled(const PackageRow& installed) {
    const XString& name = installed.Cell(kCellName);
    for (int32 i = 0; i < rows_.Count(); ++i) {
        PackageRow& row = *rows_.At(i);
        if (row.Cell(kCellName).Compare(name, true) == 0) row.cells[kCellState] = installed.Cell(kCellState);
    }
    if (list_) {
        for (int i = 0; i < list_->CountRows(); ++i) {
            auto* shown = dynamic_cast<XListStringRow*>(list_->RowAt(i));
            XString cell;
            if (shown) shown->GetCellText(kCellName, cell);
            if (!shown || cell.Compare(name, true) != 0) continue;
            shown->SetCellText(installed.Cell(kCellState).CStr(), kCellState);
            list_->InvalidateRow(i);
        }
    }
    if (install_) {
        install_->SetLabelTranslated("Repair", -1);
        install_->InvalidateBounds();
    }
}

XResult Ferrule::RunBuild() {
    RunningInstall running(*this);
    const XResult result =
        ::RunBuild(source_.buildScriptPath.CStr(), state_, *this, *dialogs_, [this] { OpenSingleInstallWindow(true); });
    if (result != kXOk) {
        XString what;
        what.Format("the build of %s failed", source_.buildScriptPath.CStr());
        ReportFailedRun(what.CStr());
    }
    return result;
}

void Ferrule::ReportFailedRun(const char* what) {
    std::string line = std::string("Ferrule: ") + (what ? what : "the run failed");
    if (!state_.failureReason.IsEmpty()) line += std::string(": ") + state_.failureReason.CStr();
    line += " (see log.txt)";
    std::fprintf(stderr, "%s\n", XPrintableText(line).c_str());
    std::fflush(stderr);
    if (juce::JUCEApplicationBase* app = juce::JUCEApplicationBase::getInstance()) app->setApplicationReturnValue(1);
}

int32 Ferrule::AddFontResource(const char* fontFile) {
    // Views that ask for the font's family draw in it from now on.
    return LoadTypefaceFile(fontFile) ? 1 : 0;
}

void Ferrule::OpenSingleInstallWindow(bool show) {
    window_ = new XQPopupWindow(nullptr, 0);
    window_->Open();
    window_->ApplyTemplate(kSingleInstallTemplate);
    SetShortcutWindow(window_);
    window_->SetLabelTranslated("Package Installer", -1);
    CentreOnDisplay(*window_);
    if (show) window_->Show();
}

void Ferrule::RunSingleInstall() {
    OpenSingleInstallWindow(true);
    RunningInstall running(*this);
    InstallFlow flow(state_, *this, *dialogs_, records_);
    switch (flow.RunSingleInstall(source_)) {
        case SingleInstallOutcome::Installed: return;
        case SingleInstallOutcome::Declined: return;  // nothing ran: not a failure
        case SingleInstallOutcome::Cancelled: {
            // The user's own choice: told on stderr, but no failure.
            std::fprintf(stderr, "%s\n",
                         XPrintableText(std::string("Ferrule: the single install ") + source_.singleInstallPath.CStr() +
                                        " was cancelled: the user cancelled the instructions (see log.txt)")
                             .c_str());
            std::fflush(stderr);
            return;
        }
        case SingleInstallOutcome::Failed: {
            XString what;
            what.Format("the single install %s failed", source_.singleInstallPath.CStr());
            ReportFailedRun(what.CStr());
            return;
        }
    }
}
