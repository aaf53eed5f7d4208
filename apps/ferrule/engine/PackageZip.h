// Zip and unzip of package archives over minizip: entries are deflated at level 9 and named
// with "\" separators; unzipping streams each entry through a 64 KB buffer, zipping deflates
// the files in 1 MB pieces on worker threads (a bounded number in flight). Whatever can be
// known before writing is checked first, and an archive that fails a check is refused with
// a log line before anything is written: the central directory must hold as many entries as
// its end record counts; every name must stay inside the target folder; only stored and
// deflated entries without encryption are unpacked; names that fold to one (paths match
// ignoring case) may not be a file and a folder; no entry may lead through a link or
// replace a folder or the archive itself; and the declared sizes must fit the free space.
#pragma once

#include <string>

#include "core/XString.h"
#include "core/XTypes.h"

namespace platform {
class DriveAccess;
}

// The longest entry name the unzip accepts, in bytes; longer names are refused, never cut.
constexpr unsigned kZipMaxEntryName = 255;

// Checks one entry name of an archive for unzipping: "/" becomes "\", leading separators
// are dropped (the entry lands inside the target folder, as zip tools do), and the name is
// refused when it is empty, longer than kZipMaxEntryName, holds a ':' (a drive or stream
// name), a NUL or a ".." component. True with the relative name in out (it ends with "\"
// for a folder entry; an empty out names the target folder itself).
bool ZipEntryRelativePath(const char* name, size_t length, std::string& out);

// Extracts every entry under the target folder, or, when targetFolder is null or empty,
// under the folder that holds the zip file. 1 on success, 0 on failure (files extracted
// before the failure stay). The checks above come first: one failed check refuses the
// whole archive and nothing is written. Two file entries of one folded name unpack into one
// file, the later entry's, and are logged. Each file is put in place only when its bytes
// match the declared size and CRC; a damaged entry leaves the file it would have replaced
// as it was and stops the unzip. The archive is opened once, as a regular file only (a FIFO
// or a device is refused at once, never waited on), and read by its descriptor. With access,
// the archive is read and the target folder written through its held folders only.
int UnzipArchive(const char* zipPath, const char* targetFolder, const platform::DriveAccess* access = nullptr);
// Why the last UnzipArchive of this thread failed, as its log line gives it after
// "UnzipArchive: " ("The entries need 5000000 bytes but the target folder's disk has 4096
// free"); "" when it did not fail or gave no reason.
const char* LastUnzipFailure();
// Logs "Unzipping update" and unzips: 0, or kXErrFailed when the zip is not an existing
// file (looked at through access, or the machine's drives as they are now) or the unzip
// fails.
XResult UnzipUpdate(const char* zipPath, const char* targetFolder, const platform::DriveAccess* access = nullptr);

// Deletes an existing file at zipPath, writes a new archive there holding the folder tree
// and closes it: 0, or kXErrFailed when the archive cannot be created, a file could not be
// added whole (ZipFolder) or the archive could not be closed (written out).
// With access, the archive is made and the files are read through its held folders only.
// The archive is never one of its own entries, whatever name leads to it (the file it is, by
// device and inode, is left out and logged); each file is read up to the size it had when
// it was opened. Without access, the archive is made and the files read through the
// machine's drives as they are at the call.
XResult ZipToFile(const char* folder, const char* zipPath, const char* prefixLengthText,
                  const platform::DriveAccess* access = nullptr);
// Adds the folder's files, then its sub-folders' trees, to an open archive (a minizip
// zipFile), in that order whatever order the workers finish in. Entry names: the prefix, "\" and the file name; the prefix is the folder path
// without as many leading characters as prefixLengthText has, or, with an empty
// prefixLengthText, the folder path from its first backslash on. 0, or kXErrFailed without
// an archive or when the folder does not exist. Files that cannot be added are logged and
// passed over; the answer is then kXErrFailed too. The folders are looked at and listed, and
// each file read, through access's held folders, or without access through the machine's
// drives as they are at the call: a link leading off them is logged and passed over, and a
// file is read only as a regular file (never waiting on a FIFO).
XResult ZipFolder(const char* folder, const char* zipPath, void* archive, const char* prefixLengthText,
                  const platform::DriveAccess* access = nullptr);
