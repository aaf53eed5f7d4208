#include "models/XKeywordTable.h"

std::string XLowerKeyword(const char* keyword) {
    std::string key(keyword);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}
