// Ferrule's self-update and quit: the self-update list in its own window, the relaunch
// step of the installer copy started from the temporary folder, and the quit sequence with
// the folder swap, the launch of that copy and the restart or shutdown asked for.
#include "app/Ferrule.h"
#include "core/XLog.h"
#include "engine/InstallerSystem.h"
#include "engine/SelfUpdate.h"
#include "engine/ProductSwap.h"
#include "juce/views/XQPopupWindow.h"

void Ferrule::RunSelfUpdateList() {
    OpenSingleInstallWindow(true);
    SetInstalling(true);
    if (RunSequence(source_.listPath.CStr(), state_, *this, *dialogs_) != kXOk) {
        LogPrintf("The self-update list %s stopped", source_.listPath.CStr());
        XString what;
        what.Format("the self-update list %s stopped", source_.listPath.CStr());
        ReportFailedRun(what.CStr());
    }
    SetInstalling(false);
}

bool Ferrule::RunRelaunch() {
    relaunched_ = true;
    if (RunRelaunchStep(GetRootFolder(), CurrentModuleName().CStr(), *this) == RelaunchOutcome::Quit) {
        Quit();
        return true;
    }
    // Nothing was swapped: the copy starts as an ordinary installer.
    relaunched_ = false;
    return false;
}

void Ferrule::Quit() {
    if (quitStarted_) return;
    quitStarted_ = true;
    if (window_ && window_->isVisible()) window_->Hide();
    ResumeOwnUpdate(state_);
    if (!state_.installingItself && !relaunched_) DeleteOldTemporaryFolder(state_);
    // Not acted on at quit: the swap logs its own failures.
    if (state_.swapPending && state_.installingItself) (void)SwapInstallFolders(state_);
    LaunchTemporaryInstaller(state_, *this);
    XPEPowerAction(state_, *this);
    XGuiApp::Quit();
}
