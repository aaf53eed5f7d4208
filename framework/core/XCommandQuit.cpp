// The built-in quit command.
#include "core/XApplication.h"
#include "core/XCommand.h"
#include "core/XLog.h"
#include "core/XMessage.h"

namespace {
// Built before main runs; its destructor unregisters it when the process's globals go.
QuitCommand gQuitCommand;
}  // namespace

QuitCommand& TheQuitCommand() {
    return gQuitCommand;
}

void QuitCommand::Execute(XMessage*) {
    if (XApplication* app = GetApplication()) {
        XMessage quit(kXMsgQuit);  // posting sends a flattened copy
        if (app->PostMessage(&quit) != kXOk) LogPrintf("QuitCommand: the quit message could not be posted");
    }
}
