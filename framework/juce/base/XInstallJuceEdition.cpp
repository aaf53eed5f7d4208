/*
 * Fills the core's edition table at start and supplies the start and stop functions the core then
 * reaches through it.
 */
#include "juce/base/XInstallJuceEdition.h"

#include "core/XCommand.h"
#include "core/XEdition.h"
#include "core/XFramework.h"
#include "core/XLog.h"
#include "core/XPort.h"
#include "editions/XJuceEdition.h"
#include "juce/base/XFileOps.h"

inline namespace juce_edition {

void InstallJuceEdition(XFileStreams* (*makeFileStreams)()) {
    XCoreEdition& edition = CoreEdition();
    // The whole-table assignment comes first because it overwrites every entry; a hook set before
    // it would be lost.
    edition = kJuceCoreEdition;
    edition.makeFileStreams = makeFileStreams;
    edition.listFolder = &XListFolderForScan;
    edition.startFramework = &JuceStartFramework;
    edition.stopFramework = &JuceStopFramework;
}

void JuceStartFramework() {
    RegisterQuitCommand(false);
    OpenFrameworkLog();
}

void JuceStopFramework() {
    DeleteNamedObjects();
    DeleteAllPorts();
}

}  // namespace juce_edition
