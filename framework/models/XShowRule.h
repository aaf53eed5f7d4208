// XShowRule: the parameter values for which a view is shown.
//
// A view with a show parameter is shown while the parameter's value, cut to an integer,
// is one of its show values. Layout templates give the values in one of four forms, read
// in this order:
//   "showvalue" as text       a comma-separated list of decimal numbers; reading stops at
//                             the first item that is empty or not a number
//   "hidevalue" as text       the same list, of the values that hide the view: it is
//                             shown for every other value from 0 to the maximum
//   "showvaluerange" as text  "a-b": the values a to b inclusive
//   "showvalue" as a number   that single value (0 when the key is missing)
// The set never reaches beyond the parameter's range: numbers outside 0 to the maximum
// are ignored, and a value outside that range never shows the view. The rule is kept as
// value ranges, so a parameter with a huge range costs no memory.
#pragma once

#include <utility>
#include <vector>

#include "core/XTypes.h"

class XMessage;

class XShowRule {
public:
    // Replaces the rule by the one attrs give for a parameter whose values run from 0 to
    // maximum (a negative maximum leaves no value that shows the view).
    void Read(const XMessage& attrs, double maximum);
    // Only value shows the view (nothing when it lies outside 0 to maximum).
    void SetSingle(int64 value, double maximum);
    // Whether the parameter value (cut to an integer) shows the view.
    bool Holds(double value) const;

private:
    void Reset(double maximum);
    void Add(int64 first, int64 last);
    bool Listed(int64 value) const;

    std::vector<std::pair<int64, int64>> ranges_;
    bool inverted_ = false;
    int64 maximum_ = -1;
};

// Calls f(value) for each item of a comma-separated list of decimal numbers (blanks
// around an item allowed), stopping at the first item that is empty or not a number.
// Numbers beyond the 64-bit range stop the list too.
template <class F>
void ForEachListedNumber(const char* text, F&& f);

// One item of such a list: true and the number when text[begin, end) is one.
bool ParseListedNumber(const char* begin, const char* end, int64& out);

template <class F>
void ForEachListedNumber(const char* text, F&& f) {
    if (!text) return;
    const char* p = text;
    for (;;) {
        const char* end = p;
        while (*end && *end != ',') ++end;
        int64 value = 0;
        if (!ParseListedNumber(p, end, value)) return;
        f(value);
        if (!*end) return;
        p = end + 1;
    }
}
