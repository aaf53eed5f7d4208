/*
 * Each string is a buffer, its storage size and a text length, with a NUL kept after the text.
 * Changes that may need more room go through Reserve or Grow, which report failure only by leaving
 * the storage size as it was, so callers test that size before they write. Small buffers pass
 * through a list kept by the thread before they reach the shared pools, larger ones come from the
 * heap. The readers hold no position: the caller's cursor carries the state from one call to the
 * next, and the rectangle, point and colour parsers and the path splitter are built on that.
 */
#include "core/XString.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

#include "core/XBlockPool.h"
#include "core/XEdition.h"
#include "core/XStringList.h"
#include "platform/CaseMatch.h"

namespace {

// What CStr returns for a string without storage. All such strings share it, so nothing may write
// to it.
char gEmptyText[1] = {0};

// Four shared pools of 32, 64, 96 and 128-byte storage, made on first use and never
// destroyed: strings destroyed during process exit still give their storage back.
std::atomic<XBlockPool*> gPools[4];

// The size must be 32, 64, 96 or 128, as it picks the pool directly: 96 / 32 - 1 = 2. Any other
// size would share a wrong pool or index outside the array.
XBlockPool* PoolFor(uint32 size) {
    return XBlockPool::Shared(gPools[size / 32 - 1], size, 100);
}

// Adding 31 and clearing the low five bits rounds up to a multiple of 32: 33 gives 64, while 32
// stays 32. Reserve refuses sizes so large that the addition could wrap.
uint32 StorageSizeFor(uint32 n) {
    return n < 32 ? 32 : (n + 31) & ~31u;
}

// Storage a thread freed, kept for its next strings of the same size: the shared pools
// take a lock for every block, and a script, a list or a log builds and drops many short
// strings in a row. At most kKeptPerSize blocks of each size are kept; they go back to
// their pools when the thread ends. Plain data, so that strings freed after that (by later
// destructors of the thread or of the process) still find it and go to the pools directly.
struct KeptStorage {
    static constexpr uint32 kKeptPerSize = 64;
    struct Block {
        // The link lies in the freed block's own first bytes, so keeping a block needs no extra
        // memory, and the block's old text is partly overwritten.
        Block* next;
    };
    Block* heads[4];
    uint32 counts[4];
    // Set once the thread has given its blocks back. From then on nothing would empty the lists
    // again, so FreeStorage must bypass them.
    bool closed;
};
// Thread-local data starts zeroed, which is the right starting state: empty lists, counts of 0 and
// not closed.
thread_local KeptStorage tKept;

void ReturnKeptStorage() {
    for (uint32 i = 0; i < 4; ++i) {
        const uint32 size = (i + 1) * 32;
        while (KeptStorage::Block* block = tKept.heads[i]) {
            // The head must move on before the block is freed, because the link to the next block
            // is stored inside it.
            tKept.heads[i] = block->next;
            PoolFor(size)->Free(block, size);
        }
        tKept.counts[i] = 0;
    }
    tKept.closed = true;
}

// Gives the thread's kept storage back when the thread ends.
struct KeptStorageReturn {
    ~KeptStorageReturn() { ReturnKeptStorage(); }
};

// The size must come from StorageSizeFor. Up to 128 bytes, the block this thread freed last is
// reused first; the pool is asked only when the thread's list for that size is empty. The contents
// are whatever was left there, so the caller has to write the terminator.
char* AllocStorage(uint32 size) {
    if (size > 128) return static_cast<char*>(std::malloc(size));
    const uint32 i = size / 32 - 1;
    if (KeptStorage::Block* block = tKept.heads[i]) {
        tKept.heads[i] = block->next;
        --tKept.counts[i];
        return reinterpret_cast<char*>(block);
    }
    return static_cast<char*>(PoolFor(size)->Alloc(size));
}

// The size must be the one the storage was allocated with: it alone decides between heap and pool,
// and which pool. A block may be freed on another thread than the one that took it; it then joins
// the freeing thread's list.
void FreeStorage(char* p, uint32 size) {
    if (!p) return;
    if (size > 128) {
        std::free(p);
        return;
    }
    const uint32 i = size / 32 - 1;
    if (!tKept.closed && tKept.counts[i] < KeptStorage::kKeptPerSize) {
        thread_local KeptStorageReturn returnAtExit;  // made on the thread's first kept block
        (void)returnAtExit;
        auto* block = reinterpret_cast<KeptStorage::Block*>(p);
        block->next = tKept.heads[i];
        tKept.heads[i] = block;
        ++tKept.counts[i];
        return;
    }
    PoolFor(size)->Free(p, size);
}

// atol / strtol limited to the 32-bit range, as on the platform the formats come from.
int32 ClampToInt32(long v) {
    // Matters where long has 64 bits: 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32(v);
}

// The last c among the first n bytes of text, or null.
const char* LastOf(const char* text, char c, uint32 n) {
    // Stepping back before reading means that n = 0 reads nothing. The search goes by count, so
    // NULs within the n bytes do not stop it.
    while (n > 0) {
        if (text[--n] == c) return text + n;
    }
    return nullptr;
}

// The C comparison functions promise only the sign of their result. Narrowing the raw value to 16
// bits could lose it: 65536 would become 0, which means equal.
int16 Sign(int v) {
    return int16(v < 0 ? -1 : (v > 0 ? 1 : 0));
}

// Limits SetLength only; the other ways to lengthen a text are bounded by kLargestStorage.
constexpr uint32 kMaxLength = 100000;
// The largest multiple of 32 below 2^31, so rounding an accepted size up cannot go past it.
constexpr uint32 kLargestStorage = 0x7FFFFFE0;

}  // namespace

// ---- construction and storage ----

XString::XString() : text_(nullptr), length_(0), storageSize_(0) {}

// The default constructor runs first because Assign reads the storage fields. Null leaves the
// string without storage, whereas "" gives it a 32-byte buffer; HasStorage and Compare tell the
// two apart.
XString::XString(const char* text) : XString() {
    Assign(text);
}

// Only the text is copied, not the capacity: the copy gets storage for its own length, and a
// source without storage gives a copy without storage.
XString::XString(const XString& other) : XString() {
    if (other.text_) SetBytes(other.text_, other.length_);
}

// Takes over the buffer and leaves the source as a valid empty string without storage, so its
// destructor has nothing to free.
XString::XString(XString&& other) noexcept
    : text_(other.text_), length_(other.length_), storageSize_(other.storageSize_) {
    other.text_ = nullptr;
    other.length_ = 0;
    other.storageSize_ = 0;
}

XString::~XString() {
    FreeStorage(text_, storageSize_);
}

// The new buffer is obtained before the old one is released, so a refused size or a failed
// allocation leaves text and storage as they were. Pointers from CStr are invalid after a
// successful move to new storage.
void XString::Reserve(uint32 n) {
    if (storageSize_ >= n || n > kLargestStorage) return;
    uint32 size = StorageSizeFor(n);
    char* storage = AllocStorage(size);
    if (!storage) return;
    if (text_)
        std::memcpy(storage, text_, length_ + 1);
    else
        storage[0] = 0;
    FreeStorage(text_, storageSize_);
    text_ = storage;
    storageSize_ = size;
}

// The sum is made in 64 bits so that it cannot wrap. With 160 bytes of storage and a text of 159,
// one more character needs 161; half again gives 240, which Reserve rounds up to 256.
void XString::Grow(uint32 extra) {
    uint64 need = uint64(length_) + extra + 1;
    if (need <= storageSize_ || need > kLargestStorage) return;
    // Pooled sizes grow 32 bytes at a time; heap storage grows by half again, so that a
    // long text built by appending is copied a logarithmic number of times.
    uint64 size = need;
    if (need > 128) {
        uint64 grown = uint64(storageSize_) + storageSize_ / 2;
        if (grown > size) size = grown > kLargestStorage ? kLargestStorage : grown;
    }
    Reserve(uint32(size));
}

// The source may lie in this string's own buffer, which is what lets Mid, TrimRight and the path
// operations take the same string as input and output. For an outside source, failure to get
// storage keeps the old text.
void XString::SetBytes(const char* p, uint32 n) {
    if (text_ && p >= text_ && p < text_ + storageSize_) {
        // Inside this string's storage: never reallocated (n fits already).
        std::memmove(text_, p, n);
        text_[n] = 0;
        length_ = n;
        return;
    }
    Reserve(n + 1);
    if (storageSize_ < n + 1) return;
    if (n) std::memcpy(text_, p, n);
    text_[n] = 0;
    length_ = n;
}

// Handles appending a string to itself or to part of itself. Grow may release the buffer the bytes
// lie in, so their offset is noted first and turned back into a pointer afterwards. Without room
// the text stays unchanged.
void XString::AppendBytesSlow(const char* bytes, uint32 n) {
    if (n == 0) return;
    size_t offset = 0;
    bool inside = text_ && bytes >= text_ && bytes < text_ + storageSize_;
    if (inside) offset = size_t(bytes - text_);
    Grow(n);
    if (uint64(length_) + n + 1 > storageSize_) return;
    if (inside) bytes = text_ + offset;
    std::memmove(text_ + length_, bytes, n);
    length_ += n;
    text_[length_] = 0;
}

void XString::Assign(const char* text) {
    if (!text) {
        length_ = 0;
        if (text_) text_[0] = 0;
        return;
    }
    SetBytes(text, uint32(std::strlen(text)));
}

XString& XString::operator=(const char* text) {
    Assign(text);
    return *this;
}

// A source without storage still leaves this string with storage holding "", unlike the copy
// constructor, which then makes none.
XString& XString::operator=(const XString& other) {
    if (this != &other) {
        if (other.text_)
            SetBytes(other.text_, other.length_);
        else
            Assign("");
    }
    return *this;
}

// The self test is needed: without it the string would free its own buffer and then drop it.
XString& XString::operator=(XString&& other) noexcept {
    if (this != &other) {
        FreeStorage(text_, storageSize_);
        text_ = other.text_;
        length_ = other.length_;
        storageSize_ = other.storageSize_;
        other.text_ = nullptr;
        other.length_ = 0;
        other.storageSize_ = 0;
    }
    return *this;
}

XString& XString::operator=(char c) {
    Reserve(2);
    if (storageSize_ >= 2) {
        text_[0] = c;
        text_[1] = 0;
        length_ = 1;
    }
    return *this;
}

// Bytes past the old length may hold remains of earlier text, so the added part is cleared
// explicitly. When storage cannot be had, the length stays as it was.
void XString::SetLength(uint32 n) {
    if (n > kMaxLength) return;
    Reserve(n + 1);
    if (storageSize_ < n + 1) return;
    if (n > length_) std::memset(text_ + length_, 0, n - length_);
    text_[n] = 0;
    length_ = n;
}

const char* XString::CStr() const {
    return text_ ? text_ : gEmptyText;
}

// The first byte is written before the size is looked at, so a non-null buffer must have room for
// one character even when size is 0. With size 4, "abcdef" is copied as "abc" plus the terminator.
void XString::CopyTo(char* buffer, int16 size) const {
    if (!buffer) return;
    buffer[0] = 0;
    if (size <= 0) return;
    uint32 n = length_ < uint32(size - 1) ? length_ : uint32(size - 1);
    if (n) std::memcpy(buffer, text_, n);
    buffer[n] = 0;
}

// ---- appending, inserting, removing ----

XString& XString::operator+=(const XString& other) {
    if (other.length_) AppendBytes(other.text_, other.length_);
    return *this;
}

// Reached when the inline operator finds no room for the character and its terminator. If growing
// fails, the character is dropped and the text stays intact.
XString& XString::AppendCharSlow(char c) {
    Grow(1);
    if (uint64(length_) + 2 > storageSize_) return *this;
    text_[length_++] = c;
    text_[length_] = 0;
    return *this;
}

// strnlen reads at most n bytes, so the text needs no terminator when it is at least n characters
// long.
XResult XString::AppendN(const char* text, uint32 n) {
    if (!text || n == 0) return kXErrFailed;
    AppendBytes(text, uint32(strnlen(text, n)));
    return kXOk;
}

void XString::AppendInt(int32 value) {
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, "%d", value);
    AppendBytes(buffer, uint32(n));
}

// The largest double prints as 309 digits, a point and six decimals, which fits with its sign. The
// clamp is there because snprintf returns the length it wanted, not the length it wrote.
void XString::AppendFloat(double value) {
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, "%f", value);
    if (n < 0) return;
    if (size_t(n) >= sizeof buffer) n = int(sizeof buffer - 1);
    AppendBytes(buffer, uint32(n));
}

void XString::SetInt(int32 value) {
    Assign("");
    AppendInt(value);
}

void XString::SetFloat(double value) {
    Assign("");
    AppendFloat(value);
}

// The result is built outside the string and copied in at the end, so arguments may point to this
// string's own text. A null format or a formatting error empties the string; a failed allocation
// for a long result keeps the old text.
void XString::Format(const char* format, ...) {
    if (!format) {
        Assign(nullptr);
        return;
    }
    // Each call formats into its own buffer, so strings on different threads never
    // share one; results of 4096 characters or more are formatted whole.
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        Assign("");
        return;
    }
    if (size_t(n) < sizeof buffer) {
        SetBytes(buffer, uint32(n));
        return;
    }
    char* big = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (!big) return;
    // The first vsnprintf has used up the argument list, so it must be started again for the
    // second pass.
    va_start(args, format);
    std::vsnprintf(big, size_t(n) + 1, format, args);
    va_end(args);
    SetBytes(big, uint32(n));
    std::free(big);
}

XString operator+(const XString& a, const XString& b) {
    XString r(a);
    r += b;
    return r;
}

// The tail is moved together with its terminator, hence the + 1: inserting 'x' at 1 in "ab" moves
// two bytes, 'b' and the NUL. A position equal to the length appends.
void XString::InsertChar(uint32 pos, char c) {
    if (pos > length_) return;
    Grow(1);
    if (uint64(length_) + 2 > storageSize_) return;
    std::memmove(text_ + pos + 1, text_ + pos, length_ - pos + 1);
    text_[pos] = c;
    ++length_;
}

void XString::Insert(uint32 pos, const XString& other) {
    if (pos > length_ || !other.text_ || other.length_ == 0) return;
    // Inserting a string into itself works from a copy, since Grow may release the source and the
    // shift would move part of it.
    if (&other == this) {
        XString copy(other);
        Insert(pos, copy);
        return;
    }
    uint32 n = other.length_;
    Grow(n);
    if (uint64(length_) + n + 1 > storageSize_) return;
    std::memmove(text_ + pos + n, text_ + pos, length_ - pos + 1);
    std::memcpy(text_ + pos, other.text_, n);
    length_ += n;
}

// If an empty string cannot get storage, its length stays 0 and the range test then skips the
// write.
void XString::SetCharAt(uint32 pos, char c) {
    if (length_ == 0 && pos == 0) SetLength(1);
    if (pos < length_) text_[pos] = c;
}

// Comparing count with length_ - pos avoids the sum pos + count, which could wrap. Remove(2, 3) on
// "abcdef" moves 6 - 2 - 3 + 1 = 2 bytes, the 'f' and the terminator, giving "abf".
void XString::Remove(uint32 pos, uint32 count) {
    if (pos > length_ || count == 0 || !text_) return;
    if (count > length_ - pos) count = length_ - pos;
    std::memmove(text_ + pos, text_ + pos + count, length_ - pos - count + 1);
    length_ -= count;
}

// Packs the kept characters towards the front in one pass; out cannot overtake i, so no unread
// character is overwritten.
void XString::RemoveChar(char c) {
    if (!text_) return;
    uint32 out = 0;
    for (uint32 i = 0; i < length_; ++i)
        if (text_[i] != c) text_[out++] = text_[i];
    length_ = out;
    text_[length_] = 0;
}

void XString::ReplaceChar(char from, char to) {
    for (uint32 i = 0; i < length_; ++i)
        if (text_[i] == from) text_[i] = to;
}

void XString::ToUpper() {
    for (uint32 i = 0; i < length_; ++i) text_[i] = platform::FoldCase(text_[i]);
}

void XString::ToLower() {
    for (uint32 i = 0; i < length_; ++i) text_[i] = platform::LowerCase(text_[i]);
}

void XString::TrimRight(char c, XString& out) const {
    uint32 n = length_;
    while (n > 0 && text_[n - 1] == c) --n;
    out.SetBytes(CStr(), n);
}

// ---- reading ----

char XString::CharAt(uint32 i) const {
    return i < length_ ? text_[i] : ' ';
}

bool XString::EndsWith(char c) const {
    return length_ > 0 && text_[length_ - 1] == c;
}

// The count is compared with what remains, so a huge count simply means the rest: from 4, a count
// of 10 on "abcdef" gives "ef".
void XString::Mid(uint32 pos, uint32 count, XString& out) const {
    if (pos >= length_ || count == 0) {
        out.Assign("");
        return;
    }
    uint32 n = count < length_ - pos ? count : length_ - pos;
    out.SetBytes(text_ + pos, n);
}

// A CR and the byte after it are consumed by one call, which returns that byte: "A\r\nB" reads as
// 'A', '\n', 'B'. As a NUL in the text also returns 0, only the cursor shows for certain that the
// end is reached.
char XString::ReadChar(uint32& cursor) const {
    if (cursor >= length_) return 0;
    char c = text_[cursor];
    if (c == '\r') {
        if (cursor + 1 < length_) {
            c = text_[cursor + 1];
            cursor += 2;
            return c;
        }
        cursor += 1;
        return '\n';
    }
    ++cursor;
    return c;
}

// For "a\r\nb" the first call finds LF at 2, returns "a" and sets the cursor to 3; the second
// returns "b" and sets it to 5, one past the length. A text ending in LF leaves the cursor at the
// length, so the caller can tell whether the last line was terminated.
XString XString::ReadLine(uint32& cursor) const {
    XString line;
    if (!text_ || cursor >= length_) return line;
    uint32 start = cursor;
    const char* lf = static_cast<const char*>(std::memchr(text_ + start, '\n', length_ - start));
    uint32 end;
    if (lf) {
        end = uint32(lf - text_);
        cursor = end + 1;
    } else {
        end = length_;
        cursor = length_ + 1;
    }
    // The test against start keeps an empty line from looking at a byte that belongs to the line
    // before.
    if (end > start && text_[end - 1] == '\r') --end;
    line.SetBytes(text_ + start, end - start);
    return line;
}

// Empty parts are returned: "a,,b" gives "a", "" and "b". Unlike ReadLine, an unterminated last
// part leaves the cursor at the length, so "b" and "b," end in the same state.
XString XString::Tokenize(uint32& cursor, char separator) const {
    if (separator == 0) return ReadLine(cursor);
    XString token;
    if (!text_ || cursor >= length_) return token;
    uint32 start = cursor;
    const char* hit = static_cast<const char*>(std::memchr(text_ + start, separator, length_ - start));
    if (hit) {
        uint32 end = uint32(hit - text_);
        token.SetBytes(text_ + start, end - start);
        cursor = end + 1;
    } else {
        token.SetBytes(text_ + start, length_ - start);
        cursor = length_;
    }
    return token;
}

// The cursor changes only on a hit and then stands on it, so a caller looking for further hits
// must step past it first. An empty search text matches at the cursor as long as that lies inside
// the text.
bool XString::FindNext(const char* text, uint32& cursor, bool noCase) const {
    if (!text || !text_ || cursor >= length_) return false;
    size_t n = std::strlen(text);
    if (n > length_ - cursor) return false;
    if (n == 0) return true;
    if (!noCase) {
        size_t at = std::string_view(text_ + cursor, length_ - cursor).find(text, 0, n);
        if (at == std::string_view::npos) return false;
        cursor += uint32(at);
        return true;
    }
    // Testing the first byte in both cases skips most positions without the cost of a full
    // comparison.
    unsigned char lower = (unsigned char)std::tolower((unsigned char)text[0]);
    unsigned char upper = (unsigned char)std::toupper((unsigned char)text[0]);
    for (uint32 i = cursor; i + n <= length_; ++i) {
        unsigned char c = (unsigned char)text_[i];
        if (c != lower && c != upper) continue;
        if (strncasecmp(text_ + i, text, n) == 0) {
            cursor = i;
            return true;
        }
    }
    return false;
}

// ---- comparing ----

int16 XString::Compare(const char* text, bool caseSensitive) const {
    if (!text_) return text ? 1 : 0;
    if (!text) return -1;
    return caseSensitive ? Sign(std::strcmp(text_, text)) : Sign(strcasecmp(text_, text));
}

int16 XString::Compare(const XString& other, bool caseSensitive) const {
    return Compare(other.CStr(), caseSensitive);
}

// The bytes are compared as unsigned, so those above 127 sort after ASCII. When one run begins the
// other, the shorter sorts first: "ab" against "ABC" gives -1.
int16 XString::CompareNoCase(const char* a, uint32 aLength, const char* b, uint32 bLength) {
    const uint32 n = aLength < bLength ? aLength : bLength;
    for (uint32 i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(platform::LowerCase(a[i]));
        const int cb = static_cast<unsigned char>(platform::LowerCase(b[i]));
        if (ca != cb) return Sign(ca - cb);
    }
    return Sign(aLength < bLength ? -1 : (aLength > bLength ? 1 : 0));
}

int16 XString::CompareNoCaseN(const char* text, uint32 n) const {
    if (!text_) return text ? 1 : 0;
    if (!text) return -1;
    return Sign(strncasecmp(text_, text, n));
}

// Compares by length and bytes, so characters after an embedded NUL count here, while Compare
// stops at the first NUL. A string without storage equals one holding "".
bool XString::operator==(const XString& other) const {
    return length_ == other.length_ && (length_ == 0 || std::memcmp(text_, other.text_, length_) == 0);
}

bool XString::operator==(const char* text) const {
    if (!text) return length_ == 0;
    size_t n = std::strlen(text);
    return n == length_ && (n == 0 || std::memcmp(text_, text, n) == 0);
}

// ---- numbers and classification ----

int32 XString::IntValue() const {
    if (!text_) return 0;
    // strtol skips leading white space and stops at the first character that is no digit, so
    // "12px" gives 12 and a text without a number gives 0.
    return ClampToInt32(std::strtol(text_, nullptr, 10));
}

double XString::FloatValue() const {
    if (!text_) return 0.0;
    return std::strtod(text_, nullptr);
}

int32 XString::HexValue() const {
    if (!text_) return 0;
    // Base 16 also accepts a leading "0x". Values above 7FFFFFFF are clamped rather than read as
    // negative numbers.
    return ClampToInt32(std::strtol(text_, nullptr, 16));
}

// Checks the form, not the range; a minus is accepted only in front, and a plus or a space is
// refused.
bool XString::IsInteger() const {
    if (length_ == 0) return false;
    for (uint32 i = 0; i < length_; ++i) {
        char c = text_[i];
        if (IsDigitChar(c) || (i == 0 && c == '-')) continue;
        return false;
    }
    return true;
}

bool XString::IsHexNumber() const {
    if (length_ == 0) return false;
    uint32 i = (length_ >= 2 && text_[0] == '0' && text_[1] == 'x') ? 2 : 0;
    for (; i < length_; ++i)
        if (!std::isxdigit((unsigned char)text_[i])) return false;
    return true;
}

// Exactly one point is required, so "-.5" passes while "15" and "1e5" do not.
bool XString::IsFloat() const {
    if (length_ == 0) return false;
    int dots = 0;
    for (uint32 i = 0; i < length_; ++i) {
        char c = text_[i];
        if (IsDigitChar(c)) continue;
        if (c == '.') {
            ++dots;
            continue;
        }
        if (i == 0 && (c == '+' || c == '-')) continue;
        return false;
    }
    return dots == 1;
}

// The reads share one cursor, so their order is the order of the fields. Past the end Tokenize
// returns an empty string, whose value is 0: "10, 20" gives left 10, top 20 and zeros.
XRect XString::ToRect() const {
    XString copy(*this);
    copy.RemoveChar(' ');
    uint32 cursor = 0;
    XRect r;
    r.left = copy.Tokenize(cursor, ',').IntValue();
    r.top = copy.Tokenize(cursor, ',').IntValue();
    r.right = copy.Tokenize(cursor, ',').IntValue();
    r.bottom = copy.ReadLine(cursor).IntValue();
    return r;
}

XPoint XString::ToPoint() const {
    XString copy(*this);
    copy.RemoveChar(' ');
    uint32 cursor = 0;
    XPoint p;
    p.x = copy.Tokenize(cursor, ',').IntValue();
    p.y = copy.ReadLine(cursor).IntValue();
    return p;
}

// The first part decides the form: an integer means components, anything else a colour word. "255,
// 128,0" gives 255, 128, 0 and the default alpha of 255. Components keep their low eight bits, so
// 256 becomes 0.
XColor XString::ToColor() const {
    XString copy(*this);
    copy.RemoveChar(' ');
    uint32 cursor = 0;
    XString first = copy.Tokenize(cursor, ',');
    if (!first.IsEmpty() && first.IsInteger()) {
        XColor c;
        c.red = uint8(first.IntValue());
        c.green = uint8(copy.Tokenize(cursor, ',').IntValue());
        c.blue = uint8(copy.Tokenize(cursor, ',').IntValue());
        XString rest = copy.ReadLine(cursor);
        c.alpha = (!rest.IsEmpty() && rest.IsInteger()) ? uint8(rest.IntValue()) : uint8(255);
        return c;
    }
    // Colour words, told apart by their first letters.
    first.ToLower();
    char c1 = first.CharAt(1);
    char c2 = first.CharAt(2);
    switch (first.CharAt(0)) {
        case 'b':
            // The third letter must be tested first, because "black" and "blue" share the second.
            // CharAt gives a space past the end, so short words need no length check.
            if (c2 == 'a') return XColor(0, 0, 0, 255);
            if (c1 == 'l') return XColor(0, 0, 255, 255);
            break;
        case 'd': return XColor(50, 50, 50, 255);
        case 'g':
            if (c2 == 'e') return XColor(0, 255, 0, 255);
            if (c2 == 'a') return XColor(100, 100, 100, 255);
            break;
        case 'l': return XColor(190, 190, 190, 255);
        case 'o': return XColor(230, 230, 230, 255);
        case 'r': return XColor(255, 0, 0, 255);
        case 'w': return XColor(255, 255, 255, 255);
        case 'y': return XColor(255, 255, 0, 255);
        default: break;
    }
    // Unknown words and an empty text end up as opaque black.
    return XColor(0, 0, 0, 255);
}

// ---- paths ----

void XString::FileName(XString& out) {
    ReplaceChar('/', '\\');
    if (length_ == 0 || text_[length_ - 1] == '\\') {
        out.Assign("");
        return;
    }
    for (uint32 i = length_ - 1; i >= 1; --i) {
        if (text_[i] == '\\') {
            // For "C:\\a\\b.txt" the last backslash is at 4 and the length is 10, so 10 - 4 - 1 =
            // 5 characters are copied.
            out.SetBytes(text_ + i + 1, length_ - i - 1);
            return;
        }
    }
    if (&out != this) out.SetBytes(text_, length_);
}

// One trailing backslash is left out of the span: "C:\\dir\\" gives start 3 and length 3. Without
// a backslash before that, the span starts at 0.
void XString::LastPathComponentSpan(uint32& start, uint32& length) const {
    uint32 end = length_;
    if (end > 0 && text_[end - 1] == '\\') --end;
    start = 0;
    for (uint32 i = end; i > 0; --i) {
        if (text_[i - 1] == '\\') {
            start = i;
            break;
        }
    }
    length = end - start;
}

void XString::LastPathComponent(XString& out) const {
    CopySpan(&XString::LastPathComponentSpan, out);
}

// The span is worked out before out is written, so out may be this string. CStr supplies a valid
// base when there is no storage.
void XString::CopySpan(void (XString::*span)(uint32&, uint32&) const, XString& out) const {
    uint32 start = 0;
    uint32 length = 0;
    (this->*span)(start, length);
    out.SetBytes(CStr() + start, length);
}

// All trailing backslashes are ignored before the cut, so "C:\\a\\b\\" gives "C:\\a". A text
// without a separator comes back whole, and one that begins with a backslash gives "".
void XString::ParentPath(XString& out) const {
    if (length_ > 0 && text_[0] == '\\') {
        out.Assign("");
        return;
    }
    uint32 end = length_;
    while (end > 0 && text_[end - 1] == '\\') --end;
    uint32 cut = end;
    for (uint32 i = end; i > 0; --i) {
        if (text_[i - 1] == '\\') {
            cut = i - 1;
            break;
        }
    }
    out.SetBytes(CStr(), cut);
}

// "a.tar.gz" gives "gz", starting at 6. For "a.txt." the last dot is at 5 and the one before it at
// 1, so the span starts at 2 with length 3, "txt". Without a usable dot the length is 0.
void XString::ExtensionSpan(uint32& start, uint32& length) const {
    const char* text = CStr();
    start = 0;
    length = 0;
    const char* last = LastOf(text, '.', length_);
    if (!last) return;
    uint32 dot = uint32(last - text);
    if (dot + 1 < length_) {
        start = dot + 1;
        length = length_ - dot - 1;
        return;
    }
    // The text ends with '.': the part between the last two dots.
    const char* previous = dot > 0 ? LastOf(text, '.', dot) : nullptr;
    if (!previous) return;
    start = uint32(previous - text) + 1;
    length = dot - start;
}

void XString::Extension(XString& out) const {
    CopySpan(&XString::ExtensionSpan, out);
}

// Cuts at the last dot even when nothing follows it, so "a.txt." becomes "a.txt". The storage is
// kept.
void XString::StripExtension() {
    if (!text_) return;
    const char* last = LastOf(text_, '.', length_);
    if (!last) return;
    length_ = uint32(last - text_);
    text_[length_] = 0;
}

// An empty string does not end in a backslash, so it becomes a single one.
void XString::AddTrailingBackslash() {
    if (!EndsWith('\\')) *this += '\\';
}

// The letter is returned in the case it was written. "C:x" gives NUL, because three or more
// characters need the backslash in third place.
char XString::DriveLetter() const {
    // The installer's edition also takes a bare drive ("C:").
    if (length_ == 2 && CoreEdition().bareDriveLetter) {
        char c = text_[0];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return (letter && text_[1] == ':') ? c : 0;
    }
    if (length_ < 3) return 0;
    char c = text_[0];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return (letter && text_[1] == ':' && text_[2] == '\\') ? c : 0;
}

// Empty parts are dropped, so leading, doubled and trailing backslashes add nothing: "C:\\a\\\\b"
// gives "C:", "a" and "b", after "Root" when that is asked for.
void XString::SplitPath(XStringList& out, bool withRoot) const {
    out.MakeEmpty();
    if (withRoot) out.AddString("Root");
    uint32 cursor = 0;
    while (cursor < length_) {
        XString part = Tokenize(cursor, '\\');
        if (!part.IsEmpty()) out.AddString(part.CStr());
    }
}

// ---- free functions ----

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

char ShiftedDigitChar(char c) {
    // Indexed by the digit's value, so the character for '0' comes first, not last as on the
    // keyboard row.
    static const char kShifted[] = ")!@#$%^&*(";
    return IsDigitChar(c) ? kShifted[c - '0'] : c;
}
