// The package builder: a build script named on the command line (-B) is confirmed by the
// user and run by the install-script interpreter; its statements stage files and zip
// folders into package archives (ZIP_TO_FILE). No toolkit: the question and the messages go
// to InstallerDialogs, the progress to InstallerHost.
#pragma once

#include <functional>

#include "core/XString.h"
#include "core/XTypes.h"
#include "engine/InstallerDialogs.h"
#include "engine/InstallerHost.h"

// The question asked before the build script runs, naming the script's file.
XString BuildQuestionText(const char* scriptPath);

// Asks "Package Builder" whether to build the script; when the user accepts, calls
// openWindow (the window the progress is shown in), makes sure the temporary folder exists
// and runs the script. "Build is complete." is shown only when every statement succeeded;
// a script that fails, or that cannot be read (a missing file included), shows "An error
// occurred while parsing the script file." instead, with the failure's reason after it
// when the statement knows one (a full disk). Answers 0 when the build was done or
// declined, the script's failure code, or the temporary folder's (shown with its reason).
// The installer quits after it.
XResult RunBuild(const char* scriptPath, InstallerState& state, InstallerHost& host, InstallerDialogs& dialogs,
                 const std::function<void()>& openWindow);
