// Which entry a Windows name stands for, and the one ASCII case fold names are compared by
// (with its lowering companion where a lower-case spelling is kept).
// Names match without regard to (ASCII) case, as on Windows, but a host folder may hold
// several entries equal to a name ignoring case ("a.txt" and "A.txt"): the name then stands
// for the entry spelled exactly as it is, else for the smallest of them (compared byte by
// byte). The path walks, the kept listings and the folder trees all choose by this one rule
// (CaseMatch); the fold serves every layer above that compares words or names ignoring case.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The ASCII fold: 'a' to 'z' become 'A' to 'Z'; every other byte (UTF-8 included) stays.
constexpr char FoldCase(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The text with FoldCase applied to every byte: two texts equal ignoring case fold alike.
inline std::string FoldedCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldCase(c);
    return out;
}

// The same fold's lowering companion, for the names kept or shown in lower case (registry
// names in the store, keyword and command tables): 'A' to 'Z' become 'a' to 'z'; every other
// byte stays. Two bytes fold alike exactly when they lower alike.
constexpr char LowerCase(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The text with LowerCase applied to every byte.
inline std::string LoweredCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerCase(c);
    return out;
}

// Whether the two are equal ignoring (ASCII) case.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// Whether text starts with prefix ignoring (ASCII) case.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The order a folder's entries are listed in: by their names lowered (so '_' and '[' come
// before the letters), names equal ignoring case byte by byte.
inline bool ListedBefore(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(LowerCase(a[i]));
        const unsigned char y = static_cast<unsigned char>(LowerCase(b[i]));
        if (x != y) return x < y;
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Whether entry, an entry equal to name ignoring case, is the one name stands for rather than
// picked, the entry chosen so far among those equal to it.
inline bool PrefersCaseMatch(std::string_view name, std::string_view entry, std::string_view picked) {
    return picked != name && (entry == name || entry < picked);
}

// The choice of the entry a name stands for among a folder's entries, offered one by one in
// any order: every lookup that chooses by the rule above goes through it.
class CaseMatch {
public:
    explicit CaseMatch(std::string_view name) : name_(name) {}

    // Offers an entry: true when it is equal to the name ignoring case and the one the name
    // stands for among those offered so far (it is chosen now).
    bool Offer(std::string_view entry) {
        if (!EqualNoCase(entry, name_) || (found_ && !PrefersCaseMatch(name_, entry, chosen_))) return false;
        chosen_.assign(entry);
        found_ = true;
        return true;
    }
    // Whether an entry was chosen, and which; once it is the name itself, no other entry
    // can take its place.
    bool Found() const { return found_; }
    const std::string& Chosen() const { return chosen_; }
    bool Exact() const { return found_ && chosen_ == name_; }

private:
    std::string_view name_;
    std::string chosen_;
    bool found_ = false;
};

}  // namespace platform
