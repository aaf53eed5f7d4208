// Files written whole or not at all, and two folders exchanged in one step.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/Types.h"

namespace platform {

class DriveAccess;

// Replaces the contents of the host file (created when missing) with size bytes of data:
// they go to a temporary file in the same folder, which is flushed to the disk and then
// renamed over the file, so a full disk or a crash leaves either the old contents or the
// new, never a mix. The file keeps its permissions (and, where allowed, its owner); a
// link is followed and the file it names is replaced. On failure the temporary file is
// removed and false is answered.
bool ReplaceFileContents(const std::filesystem::path& file, const void* data, size_t size);

// Writes a file's data, or a folder's entries (with wholeTree, every file and folder below
// it too), from the cache to the disk, so that what comes after (a rename that publishes a
// folder, a record that names a version) never reaches the disk before it. Links are not
// followed. Nothing that can block is opened: every entry is opened without waiting for a
// writer, and what is not a regular file or a folder (a FIFO, a device, a socket, a link)
// is passed over. False when something cannot be opened or flushed.
bool FlushToDisk(const std::filesystem::path& path, bool wholeTree);
// The same with the path and the tree below it reached through the held drives (the tree
// is walked from each folder's descriptor, never by name).
bool FlushToDisk(const DriveAccess& drives, const std::filesystem::path& path, bool wholeTree);

// Reads the whole of a regular file into bytes. Anything else (a FIFO, a device, a socket,
// a folder) is refused before it is opened, and again once it is open (the open never waits
// for a writer), so that a file named from outside never blocks its reader. 0 on success;
// else an errno value: ENOENT missing, EINVAL not a regular file, EFBIG longer than limit
// bytes, others as the system answers.
int ReadRegularFile(const std::filesystem::path& file, std::string& bytes, size_t limit);

// Opens a regular file for reading as ReadRegularFile does: without waiting for a writer,
// and refused (EINVAL) when what was opened is not a regular file. The descriptor (the
// caller closes it), or -1 with errno set.
int OpenRegularFile(const std::filesystem::path& file);

// Exchanges two existing entries of one file system (files or folders, links not followed)
// in one step: each takes the other's name at once, so that no moment sees either name
// free. 0 on success; else an errno value: EINVAL or ENOSYS when the file system or the
// system cannot exchange (the caller may fall back to renames), others as the system answers
// (ENOENT when either is missing).
int ExchangePaths(const std::filesystem::path& a, const std::filesystem::path& b);

// What the entry at the path is (the device and file number, links not followed), kept by
// renames and exchanges, as text; "" when the path cannot be looked at. Tells where an entry
// went after an exchange, when both names are still taken.
std::string PathIdentity(const std::filesystem::path& path);

}  // namespace platform
