// The program's own folder, held as a descriptor, and logs made beneath it.
//
// A folder named by its path can change under the program: a link or another folder put in
// the place of one above it sends every later use elsewhere. A program that holds its
// folder from the start makes its logs there, whatever is swapped in above it afterwards.
#pragma once

#include <string>

class XLog;

// Holds the current folder as a descriptor for the life of the process, at the first call
// (later calls answer the same); a program calls it first thing, before anything can change
// its folders. -1 when it cannot be opened.
int HoldProgramFolder();
// The held folder's descriptor; -1 when none is held.
int ProgramFolder();
// Where the held folder lies now, as a Windows path ("C:\Program Files\Ferrule") when on a
// drive of the machine, else as its host path; "" when that cannot be told. Without a held
// folder: the current folder's path.
std::string ProgramFolderPath();

// A log in the program's own folder: name beneath the held folder, or by path (which names
// it in messages either way) when no folder is held.
XLog* OpenLogInProgramFolder(const char* name, const char* path, bool truncate);
