// XEditText: the text model of the one-line edit boxes of both toolkit editions.
//
// It keeps one line of Unicode text (one char32_t per character), the caret, the selection
// (an anchor and an end, in the order the box set them), the undo list with its byte budget,
// and the rules of fields: the run of characters around the caret between the separators
// ":" and ".", whose number steps up and down. It draws nothing, scrolls nothing and sends
// nothing: the edit box around it repaints, scrolls and tells its owner.
//
// Positions are (character, line) pairs; the line is always 0. Every position the model
// stores lies in 0 .. length.
#pragma once

#include <deque>
#include <string>

#include "core/XMessageCodes.h"
#include "core/XTypes.h"
#include "models/XEditBoxEdition.h"

class XParam;

// The width of an edit box's frame: far wider than any text, so that the box never wraps and
// only ever scrolls.
constexpr int32 kXEditBoxWidth = 16000000;

// Periods of the edit box's pulses (kXPulseCaret, kXPulseFieldStep).
constexpr int kXCaretPeriodMs = 400;
constexpr int kXFieldStepPeriodMs = 300;

// Cursor ids of the stepping zones of a selected time field.
constexpr int kXCursorStepUp = 23;
constexpr int kXCursorStepDown = 22;

// A text position: the character index and the line (always 0).
struct XEditPos {
    int32 x = 0;
    int32 y = 0;
    XEditPos() = default;
    XEditPos(int32 index, int32 line = 0) : x(index), y(line) {}
    bool operator==(const XEditPos& o) const { return x == o.x && y == o.y; }
    bool operator!=(const XEditPos& o) const { return !(*this == o); }
    bool operator<(const XEditPos& o) const { return y != o.y ? y < o.y : x < o.x; }
};

// One undoable change: an insertion holds the inserted range, a deletion the deleted range
// and the deleted text.
struct XEditRecord {
    enum : int32 { kInsertion = 0, kDeletion = 1 };
    int32 kind = kInsertion;
    XEditPos start;
    XEditPos end;
    std::u32string text;
};

// The byte budget of the undo list and the extra cost of every record.
constexpr int32 kXUndoBudget = 10000;
constexpr int32 kXUndoRecordCost = 36;
// The undo list is never cut below this many records, whatever they cost.
constexpr int32 kXUndoKeptRecords = 5;

class XEditText {
public:
    // Where the edition's insertions keep their text (XEditBoxEdition::insertionsKeepText),
    // an insertion record also keeps the inserted text (and counts it against the budget);
    // otherwise it holds only its range.
    explicit XEditText(const XEditBoxEdition& edition) : insertionsKeepText_(edition.insertionsKeepText) {}

    const std::u32string& Text() const { return text_; }
    int32 Length() const { return static_cast<int32>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    // The index held in 0 .. length.
    int32 Clamp(int32 index) const;

    XEditPos Caret() const { return caret_; }
    XEditPos Anchor() const { return anchor_; }
    XEditPos End() const { return end_; }
    bool HasSelection() const { return anchor_ != end_; }
    // The selection in order.
    XEditPos SelectionStart() const { return anchor_ < end_ ? anchor_ : end_; }
    XEditPos SelectionStop() const { return anchor_ < end_ ? end_ : anchor_; }

    // Each position clamped into the text.
    void SetCaret(XEditPos p) { caret_ = XEditPos(Clamp(p.x)); }
    void SetRange(XEditPos anchor, XEditPos end);
    // Caret, anchor and end at p.
    void CollapseAt(XEditPos p);

    // Inserts at the caret and moves the caret behind the text; with record, adds an
    // insertion record.
    void Insert(const std::u32string& text, bool record);
    // Removes the characters between the two positions (in either order, limited to the
    // text); with record, adds a deletion record. Caret and selection collapse at the start,
    // which is answered.
    XEditPos DeleteRange(XEditPos a, XEditPos b, bool record);
    // What deleting forward (backward) removes: the selection, else the character after
    // (before) the caret. False when there is nothing to remove.
    bool DeletionRange(bool forward, XEditPos& from, XEditPos& to) const;
    // Empties the text; caret and selection go to 0. The undo list stays.
    void Clear();

    // Takes the newest record off the list into out; false when there is none. Applying it
    // (deleting an insertion's range, putting a deletion's text back) is the caller's work,
    // so that the box repaints and scrolls as it does for any edit.
    bool PopUndo(XEditRecord& out);
    int32 UndoCount() const { return static_cast<int32>(undo_.size()); }
    int32 UndoCost() const { return undoCost_; }

    // The field around the caret: [start, end).
    void FieldAroundCaret(int32& start, int32& end) const;
    // Whether the selection is exactly the field around the caret (an empty field between
    // two separators matches a caret without selection there).
    bool FieldSelected() const;
    // Steps the number of the selected field by amount, up or down (never below 0; a field
    // longer than one character keeps two digits below 10), replacing it in the text without
    // an undo step. Answers false, changing nothing, when the selection is not the field or
    // the field is not a number that fits 32 bits. newLength receives the stepped field's
    // length.
    bool StepSelectedField(bool up, int32 amount, int32* newLength = nullptr);

    // The character a typed key inserts: only 32 to 126; in a numeric box only digits, '.'
    // and '-'; with shift, a letter upper-cased and a digit the sign on its key of a US
    // layout. False when the key inserts nothing.
    static bool TypedChar(int32 key, bool shift, bool numeric, char& out);
    // Whether the key is a character the box types (32 to 126).
    static bool IsTypable(int32 key) { return key >= 0x20 && key <= 0x7E; }

private:
    void AddRecord(int32 kind, XEditPos start, XEditPos end, std::u32string text);
    static int32 Cost(const XEditRecord& r) { return static_cast<int32>(r.text.size()) + kXUndoRecordCost; }

    bool insertionsKeepText_;
    std::u32string text_;
    XEditPos caret_;
    XEditPos anchor_;
    XEditPos end_;
    std::deque<XEditRecord> undo_;  // newest first
    int32 undoCost_ = 0;
};

// What an editor tells the application when it is tapped (1004004): the window field
// ("pWidget" on Qt, "pView" on JUCE) and its pointer, the editor, the box's numeric, spinner
// and time flags, and the bound parameter with "isDateSpinner" for a spinner or time field
// whose parameter lies under "time\". Posted to the application; nothing without one.
struct XEntryRequest {
    const char* windowField = nullptr;  // the edition's (XEditBoxEdition::entryWindowField)
    void* window = nullptr;
    void* editor = nullptr;
    bool numeric = false;
    bool inSpinner = false;
    bool timeField = false;
    XParam* param = nullptr;
};
void PostEntryRequest(const XEntryRequest& request);
