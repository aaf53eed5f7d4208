// Readers of package-list files ("Packages.txt", "Install.txt", "Sequence.txt", "*.pkg"):
// entries of the form
//   PACKAGE = "name"; "text"; "text"; "version"; SCRIPT_FILE = "script"; FREE = false;
//   APPQUIT = "module" [; WINDOWQUIT = "title"]
//   [; EXTRA_INSTALL = "label"; EXTRA_SCRIPT_FILE = "script"]   (INSTALLER entries only)
// started by PACKAGE, FORCE_PACKAGE or INSTALLER; anything between entries is skipped.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"
#include "engine/PackageRecord.h"

// The installation record: one string value per installed package, holding its version.
constexpr const char* kInstallationRecordKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Packages";
// The installation record's entry name = version: the result of the registry write.
XResult WritePackageRecordEntry(const char* name, const char* version);
// Why the last write of the installation record failed, in the store's or the system's words
// and in brackets (" (attempt to write a readonly database)"); "" when nothing more is known.
XString RecordFailureText();

// Appends one record per entry. With single set it stops after the first entry, and an
// empty SCRIPT_FILE names the parsed file itself (its last path component). False when the
// file cannot be loaded or at the first malformed entry (records before it stay).
bool ParsePackageFile(const char* path, PackageRecordList& list, bool single);
// The same over a text in memory; fileName stands for the file's own name.
bool ParsePackageText(const char* text, uint32 length, const char* fileName, PackageRecordList& list, bool single);
// Parses every "*.pkg" file of the folder in single mode.
void ScanPackageFiles(const char* folder, PackageRecordList& list);
// The first entry's name when its first package key is followed by "=" and a non-empty
// string; else "".
XString FirstPackageName(const char* path);
// Reads the first entry's name and version and compares the version with the installation
// record: 0 the file or the entry cannot be read; 1 the installed version is not older;
// 2 not installed, or the installed version is older.
int32 ParsePackageVer(const char* path, XString& name, XString& packageVersion, XString& installedVersion);
