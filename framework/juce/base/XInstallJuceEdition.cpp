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
    const auto readTableText = edition.readTableText;  // the resource manager's, when it came first
    edition = kJuceCoreEdition;
    edition.readTableText = readTableText;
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
