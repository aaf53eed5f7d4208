// The core is one library for both programs. Where the installer's edition of a core
// operation differs, the operation asks this table; the installer's toolkit layer fills it
// once at start (InstallJuceEdition, from the edition's kJuceCoreEdition; the other program
// leaves it as it is). The models' differences are not here: each model takes its
// edition's struct where it is built.
#pragma once

#include "core/XTypes.h"

class XFileStreams;
class XFolderEntry;

// No member has a default value: each constant names every rule (a rule left out of one is a
// missing-field-initializers error), the core's own in kCoreOwnEdition below and the JUCE
// edition's in kJuceCoreEdition.
struct XCoreEdition {
    // XParam::ValueText of the pan unit counts from the step index (L 50 .. C .. R 50)
    // instead of the normalised value.
    bool panTextByStep;
    // XTextFile::LoadFromFile answers kXErrBadFile for an empty file (the text is kept).
    bool emptyTextFileIsBad;
    // XTextFile::SaveToFile with an empty text writes nothing (the file is left as it is, or
    // missing) and answers 0, instead of leaving an empty file.
    bool emptyTextIsNotSaved;
    // XMessage::Unflatten stops at an entry of size 0 with kXErrFailed, keeping the
    // entries read before it.
    bool unflattenStopsAtEmptyEntry;
    // XString::DriveLetter also takes a bare "X:".
    bool bareDriveLetter;
    // XDeleteFile answers 0 for a missing file.
    bool missingFileIsDeleted;
    // XTime::ToString in samples writes "%.0f", and 0 for a bars-and-beats time.
    bool wholeSampleTimeText;
    // XLooper::PostMessageFor without a reply handler gives the looper itself as the sender
    // (else no sender).
    bool looperIsDefaultSender;
    // Makes the streams of each new XFile; null: the core's own.
    XFileStreams* (*makeFileStreams)();
    // Lists one folder for XFolderScan (path, folders too, filter, with dates), appending
    // new entries to out through add; null: the core's own listing. The drives ("Root")
    // are always listed by the core.
    XResult (*listFolder)(const char* path, bool keepFolders, const char* filter, bool withDates,
                          void (*add)(void* out, XFolderEntry* entry), void* out);
    // StartFramework and StopFramework of the edition; null: the core's. StopFramework runs
    // the edition's once, as it runs its own.
    void (*startFramework)();
    void (*stopFramework)();

    bool operator==(const XCoreEdition&) const = default;
};

// The core's own rules, which the Qt edition keeps (it installs no table): where the process's
// table starts.
inline constexpr XCoreEdition kCoreOwnEdition{.panTextByStep = false,
                                              .emptyTextFileIsBad = false,
                                              .emptyTextIsNotSaved = false,
                                              .unflattenStopsAtEmptyEntry = false,
                                              .bareDriveLetter = false,
                                              .missingFileIsDeleted = false,
                                              .wholeSampleTimeText = false,
                                              .looperIsDefaultSender = false,
                                              .makeFileStreams = nullptr,
                                              .listFolder = nullptr,
                                              .startFramework = nullptr,
                                              .stopFramework = nullptr};

// The process's table, kCoreOwnEdition until an edition installs its own; change it only
// before the program's other threads start.
XCoreEdition& CoreEdition();
