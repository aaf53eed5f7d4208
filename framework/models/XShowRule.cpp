/*
 * Decides whether a parameter value shows a view, from inclusive integer ranges and a flag that
 * reverses their meaning. Read and SetSingle go through Reset first, because it sets the upper
 * bound that Add clips against. Holds then cuts the value, refuses it outside that bound and looks
 * it up in the ranges.
 */
#include "models/XShowRule.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/XMessage.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool ParseListedNumber(const char* begin, const char* end, int64& out) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    if (begin == end) return false;
    const std::string item(begin, end);
    const char* digits = item.c_str() + (item[0] == '-' || item[0] == '+' ? 1 : 0);
    if (!*digits) return false;
    // strtoll would read "12x" as 12, so the whole item is checked for digits first.
    for (const char* d = digits; *d; ++d)
        if (*d < '0' || *d > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long long v = std::strtoll(item.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    out = static_cast<int64>(v);
    return true;
}

void XShowRule::Reset(double maximum) {
    ranges_.clear();
    inverted_ = false;
    if (std::isnan(maximum) || maximum < 0)
        maximum_ = -1;
    else
        maximum_ = maximum >= 9.0e18 ? static_cast<int64>(9.0e18) : static_cast<int64>(std::floor(maximum));
}

void XShowRule::Add(int64 first, int64 last) {
    // With a maximum of 10, -5 to 3 is kept as 0 to 3, while 12 to 15 becomes 12 to 10 and is
    // dropped.
    first = std::max<int64>(first, 0);
    last = std::min(last, maximum_);
    if (first <= last) ranges_.emplace_back(first, last);
}

bool XShowRule::Listed(int64 value) const {
    for (const auto& r : ranges_)
        if (value >= r.first && value <= r.second) return true;
    return false;
}

void XShowRule::SetSingle(int64 value, double maximum) {
    Reset(maximum);
    Add(value, value);
}

void XShowRule::Read(const XMessage& attrs, double maximum) {
    Reset(maximum);
    auto addEach = [this](int64 v) { Add(v, v); };
    const char* text = nullptr;
    if (attrs.FindString("showvalue", &text) == kXOk && text && *text) {
        ForEachListedNumber(text, addEach);
    } else if (attrs.FindString("hidevalue", &text) == kXOk && text && *text) {
        // If the first item cannot be read, the list stays empty and, being inverted, shows every
        // value from 0 to the maximum.
        ForEachListedNumber(text, addEach);
        inverted_ = true;
    } else if (attrs.FindString("showvaluerange", &text) == kXOk && text && *text) {
        // "a-b": the first minus sign after the first character joins the two numbers, so
        // a negative start ("-5-3") still reads as a range.
        const char* dash = std::strchr(text + 1, '-');
        int64 a = 0;
        int64 b = 0;
        if (dash && ParseListedNumber(text, dash, a) && ParseListedNumber(dash + 1, dash + std::strlen(dash), b))
            Add(a, b);
    } else {
        Add(attrs.GetInt32("showvalue"), attrs.GetInt32("showvalue"));
    }
}

bool XShowRule::Holds(double value) const {
    if (std::isnan(value) || value < 0) return false;
    const double cut = std::trunc(value);
    if (cut > static_cast<double>(maximum_)) return false;
    // With "2,4" as hidden values and a maximum of 5, 2.7 is cut to 2 and hides the view, while 3
    // shows it.
    return Listed(static_cast<int64>(cut)) != inverted_;
}
