// InstallJuceEdition: makes the core run as the installer's edition.
#pragma once

class XFileStreams;

inline namespace juce_edition {

// Puts the edition's core rules (kJuceCoreEdition, editions/XJuceEdition.h) into the core's
// table with the edition's hooks: folder scans with date texts (XListFolderForScan), the
// framework's start and stop below, and makeFileStreams for every XFile's streams (the
// program passes MakeJuceFileStreams, juce/views/XJuceFile.h; null keeps the core's own, for
// headless code). The only writer of the table: call once at start, before other threads
// run.
void InstallJuceEdition(XFileStreams* (*makeFileStreams)() = nullptr);

// The installer's framework start: the built-in "quit" command (no undo commands), then the
// framework log "log.txt" in the current folder ("C:" when that cannot be read).
void JuceStartFramework();
// The installer's framework stop (run once by StopFramework): the named objects and the
// message ports go; the log stays open, so that the shutdown's last lines reach it before
// the program closes it (CloseFrameworkLog).
void JuceStopFramework();

}  // namespace juce_edition
