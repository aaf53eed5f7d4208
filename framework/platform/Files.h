// Files written whole or not at all.
#pragma once

#include <cstddef>
#include <filesystem>

#include "platform/Types.h"

namespace platform {

// Replaces the contents of the host file (created when missing) with size bytes of data:
// they go to a temporary file in the same folder, which is flushed to the disk and then
// renamed over the file, so a full disk or a crash leaves either the old contents or the
// new, never a mix. The file keeps its permissions (and, where allowed, its owner); a
// link is followed and the file it names is replaced. On failure the temporary file is
// removed and false is answered.
bool ReplaceFileContents(const std::filesystem::path& file, const void* data, size_t size);

}  // namespace platform
