/*
 * Holds a package's listed values and decides which of two versions is newer. ParseVersion
 * normalizes a version text into pieces split at dots, sorts them into numbers and a stage word,
 * and IsNewerVersion compares the results field by field. Text that is missing or only partly
 * understood still gives a usable version, because fields that are not set keep their defaults.
 */
#include "engine/PackageRecord.h"
#include "platform/CaseMatch.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A minus sign counts only with digits after it: "-5" is a number, while "-" alone is taken as a
// word.
bool IsIntegerText(const std::string& s) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

int32 Saturated(const std::string& s) {
    errno = 0;
    // strtoll stops at its own limits on overflow, so even a piece of thirty digits comes out as
    // INT32_MAX below.
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32(v);
}

}  // namespace

PackageRecord::PackageRecord() = default;

PackageRecord::PackageRecord(const char* n, const char* t2, const char* t3, const char* v, const char* s, const char* m,
                             const char* w, const char* el, const char* es, uint32 f)
    : name(n),
      text2(t2),
      text3(t3),
      version(v),
      script(s),
      module(m),
      windowTitle(w),
      extraLabel(el),
      extraScript(es),
      flags(f) {}

bool PackageRecord::IsOlderThan(const PackageRecord& other) const {
    return IsNewerVersion(ParseVersion(version.CStr()), ParseVersion(other.version.CStr()));
}

// The first letter decides, except that R also needs a C: "rc" is a release candidate, but
// "release" is a release. The tests use capitals and so depend on the case folding.
int32 VersionStage(const char* token) {
    const std::string t = platform::FoldedCase(token ? token : "");
    if (t.empty()) return kStageRelease;
    if (t[0] == 'A') return kStageAlpha;
    if (t[0] == 'B') return kStageBeta;
    if (t[0] == 'R' && t.find('C') != std::string::npos) return kStageReleaseCandidate;
    return kStageRelease;
}

PackageVersion ParseVersion(const char* text) {
    std::string s(text ? text : "");
    for (char& c : s) {
        if (c == ' ') c = '.';
    }
    // One dot of a pair goes at a time until no pair is left, so "1.0 . beta" becomes "1.0.beta".
    for (size_t at; (at = s.find("..")) != std::string::npos;) s.erase(at, 1);

    // Letters and digits become separate pieces: 1.0rc2 reads 1.0.rc.2.
    std::string t;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i > 0 && IsLetter(c) && s[i - 1] != '.' && !IsLetter(s[i - 1])) t += '.';
        t += c;
        if (i > 0 && IsLetter(c) && i + 1 < s.size() && s[i + 1] != '.' && !IsLetter(s[i + 1])) t += '.';
    }

    PackageVersion v;
    int numbers = 0;
    size_t pos = 0;
    while (pos < t.size()) {
        size_t end = t.find('.', pos);
        if (end == std::string::npos) end = t.size();
        const std::string piece = t.substr(pos, end - pos);
        if (piece.empty()) break;
        if (IsIntegerText(piece)) {
            const int32 n = Saturated(piece);
            if (numbers == 0)
                v.major = n;
            else if (numbers == 1)
                v.minor = n;
            else if (numbers == 2)
                v.build = n;
            // Numbers are counted apart from words, so in 1.0.rc.2 the 2 is the build even though
            // it is the fourth piece. A fourth number is counted but not kept.
            ++numbers;
        } else {
            // A later word replaces the stage of an earlier one.
            v.stage = VersionStage(piece.c_str());
        }
        pos = end + 1;
    }
    return v;
}

// The stage is weighed before the build: 1.0 is newer than 1.0rc2 although its build is 0 against
// 2, because release (-1) becomes the largest unsigned value. Equal versions answer false.
bool IsNewerVersion(const PackageVersion& a, const PackageVersion& b) {
    if (a.major != b.major) return b.major > a.major;
    if (a.minor != b.minor) return b.minor > a.minor;
    if (a.stage != b.stage) return uint32(b.stage) > uint32(a.stage);
    return b.build > a.build;
}
