// Which entry a Windows name stands for. Names match without regard to (ASCII) case, as on
// Windows, but a host folder may hold several entries equal to a name ignoring case ("a.txt"
// and "A.txt"): the name then stands for the entry spelled exactly as it is, else for the
// smallest of them (compared byte by byte). The path walks, the kept listings and the folder
// trees all choose by this one rule.
#pragma once

#include <string_view>

namespace platform {

// Whether entry, an entry equal to name ignoring case, is the one name stands for rather than
// picked, the entry chosen so far among those equal to it.
inline bool PrefersCaseMatch(std::string_view name, std::string_view entry, std::string_view picked) {
    return picked != name && (entry == name || entry < picked);
}

}  // namespace platform
