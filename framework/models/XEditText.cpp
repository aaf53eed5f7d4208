/*
 * Holds the text of a one-line edit box with its caret, selection and undo records, and carries
 * out edits on them without drawing or telling the editor. Positions are clamped before they index
 * the text, so callers may pass ones outside it. A recorded edit goes to the front of the undo
 * list, and PopUndo hands the newest back for the caller to replay. Time fields are the runs
 * between separators, found from the caret and stepped in place. The entry request is separate
 * from the model and goes to the application.
 */
#include "models/XEditText.h"

#include <algorithm>
#include <climits>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XString.h"

namespace {

bool IsSeparator(char32_t c) {
    return c == U':' || c == U'.';
}

// Digits with an optional leading "-", as a value when it fits in 32 bits. Longer digit
// runs are no number of the field: they are read digit by digit and refused before the
// value can overflow.
bool FieldValue(const std::u32string& field, int64& out) {
    if (field.empty()) return false;
    const size_t first = field[0] == U'-' ? 1 : 0;
    if (first == field.size()) return false;
    int64 v = 0;
    for (size_t i = first; i < field.size(); ++i) {
        if (field[i] < U'0' || field[i] > U'9') return false;
        v = v * 10 + (field[i] - U'0');
        // One above INT32_MAX passes here so that "-2147483648" can be read; the range test at the
        // end refuses the same digits without the sign.
        if (v > int64{INT32_MAX} + 1) return false;
    }
    out = first ? -v : v;
    return out >= INT32_MIN && out <= INT32_MAX;
}

}  // namespace

int32 XEditText::Clamp(int32 index) const {
    return std::clamp<int32>(index, 0, Length());
}

void XEditText::SetRange(XEditPos anchor, XEditPos end) {
    anchor_ = XEditPos(Clamp(anchor.x));
    end_ = XEditPos(Clamp(end.x));
}

void XEditText::CollapseAt(XEditPos p) {
    p = XEditPos(Clamp(p.x));
    caret_ = anchor_ = end_ = p;
}

void XEditText::AddRecord(int32 kind, XEditPos start, XEditPos end, std::u32string text) {
    if (kXUndoBudget == 0) return;
    XEditRecord r;
    r.kind = kind;
    r.start = start;
    r.end = end;
    r.text = std::move(text);
    undoCost_ += Cost(r);
    undo_.push_front(std::move(r));
    // At most one record, the oldest, is dropped per call, and only when both the count and the
    // cost are over their limits, so one large step can leave the total above the budget.
    if (static_cast<int32>(undo_.size()) > kXUndoKeptRecords && undoCost_ > kXUndoBudget) {
        undoCost_ -= Cost(undo_.back());
        undo_.pop_back();
    }
}

void XEditText::Insert(const std::u32string& text, bool record) {
    const int32 at = Clamp(caret_.x);
    text_.insert(static_cast<size_t>(at), text);
    caret_ = XEditPos(at + static_cast<int32>(text.size()));
    if (record) AddRecord(XEditRecord::kInsertion, XEditPos(at), caret_, insertionsKeepText_ ? text : std::u32string());
}

XEditPos XEditText::DeleteRange(XEditPos a, XEditPos b, bool record) {
    if (b < a) std::swap(a, b);
    const int32 start = Clamp(a.x);
    const int32 stop = std::clamp<int32>(b.x, start, Length());
    std::u32string removed = text_.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start));
    text_.erase(static_cast<size_t>(start), static_cast<size_t>(stop - start));
    if (record) AddRecord(XEditRecord::kDeletion, XEditPos(start), XEditPos(stop), std::move(removed));
    CollapseAt(XEditPos(start));
    return XEditPos(start);
}

bool XEditText::DeletionRange(bool forward, XEditPos& from, XEditPos& to) const {
    if (HasSelection()) {
        from = SelectionStart();
        to = SelectionStop();
        return true;
    }
    const int32 c = Clamp(caret_.x);
    if (forward ? c >= Length() : c <= 0) return false;
    from = XEditPos(forward ? c : c - 1);
    to = XEditPos(forward ? c + 1 : c);
    return true;
}

void XEditText::Clear() {
    text_.clear();
    CollapseAt(XEditPos(0));
}

bool XEditText::PopUndo(XEditRecord& out) {
    if (undo_.empty()) return false;
    out = std::move(undo_.front());
    undo_.pop_front();
    undoCost_ -= Cost(out);
    return true;
}

// In "12:34:56" a caret at 4 gives 3 to 5. So does a caret at 5, right before the colon, since the
// search to the left starts at the character before the caret.
void XEditText::FieldAroundCaret(int32& start, int32& end) const {
    const int32 n = Length();
    const int32 c = Clamp(caret_.x);
    start = 0;
    for (int32 i = c - 1; i >= 0; --i) {
        if (IsSeparator(text_[static_cast<size_t>(i)])) {
            start = i + 1;
            break;
        }
    }
    end = n;
    for (int32 i = c; i < n; ++i) {
        if (IsSeparator(text_[static_cast<size_t>(i)])) {
            end = i;
            break;
        }
    }
}

bool XEditText::FieldSelected() const {
    int32 start = 0;
    int32 end = 0;
    FieldAroundCaret(start, end);
    // An empty field with the collapsed selection in it also matches, since its start and end
    // coincide; a caller that needs selected characters must test HasSelection as well, as
    // WholeFieldSelected does.
    return SelectionStart().x == start && SelectionStop().x == end;
}

bool XEditText::StepSelectedField(bool up, int32 amount, int32* newLength) {
    if (!FieldSelected()) return false;
    const int32 start = SelectionStart().x;
    const int32 stop = SelectionStop().x;
    const std::u32string field = text_.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start));
    int64 v = 0;
    if (!FieldValue(field, v)) return false;
    // Steps stop at the limits instead of wrapping: "00" stepped down stays "00", and "-5" stepped
    // up by 1 becomes 0.
    v = std::clamp<int64>(up ? v + amount : v - amount, 0, INT32_MAX);
    std::string digits = std::to_string(v);
    // A field of two or more characters keeps at least two digits: "10" goes down to "09", while
    // "5" goes to "4".
    if (field.size() > 1 && v < 10) digits.insert(digits.begin(), '0');
    const std::u32string next(digits.begin(), digits.end());
    text_.replace(static_cast<size_t>(start), field.size(), next);
    // Replacing "100" with "99" at the text's end would leave a position there one past it.
    // Selecting the new field as a whole is left to the caller, which gets its length.
    caret_ = XEditPos(Clamp(caret_.x));
    anchor_ = XEditPos(Clamp(anchor_.x));
    end_ = XEditPos(Clamp(end_.x));
    if (newLength) *newLength = static_cast<int32>(next.size());
    return true;
}

bool XEditText::TypedChar(int32 key, bool shift, bool numeric, char& out) {
    if (!IsTypable(key)) return false;
    char c = static_cast<char>(key);
    const bool digit = c >= '0' && c <= '9';
    if (numeric && !digit && c != '.' && c != '-') return false;
    if (shift) {
        if (digit)
            c = ShiftedDigitChar(c);
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    out = c;
    return true;
}

void PostEntryRequest(const XEntryRequest& r) {
    XApplication* app = GetApplication();
    if (!app) return;
    XMessage m(kXMsgEntryRequest);
    m.AddPointer(r.windowField, r.window);
    m.AddPointer("textview", r.editor);
    m.AddBool("isNumeric", r.numeric);
    m.AddBool("isInSpinner", r.inSpinner);
    m.AddBool("isTimeEdit", r.timeField);
    if (r.param) {
        m.AddPointer("param", r.param);
        // The literal is five characters long, the escaped backslash counting as one, and case is
        // ignored, so a path that begins with "Time\" matches too.
        if ((r.inSpinner || r.timeField) && !strncasecmp(r.param->Path(), "time\\", 5))
            m.AddBool("isDateSpinner", true);
    }
    if (app->PostMessage(&m) != kXOk) LogPrintf("XEditText: the entry request could not be posted");
}
