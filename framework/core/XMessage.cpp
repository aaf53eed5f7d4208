#include "core/XMessage.h"

#include <atomic>
#include <cassert>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/XChunkPool.h"
#include "core/XEdition.h"
#include "core/XHandleTable.h"
#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XPort.h"
#include "platform/CaseMatch.h"

static_assert(std::endian::native == std::endian::little,
              "flattened messages are little-endian and entries are kept as flattened");

namespace {

// Offsets inside a field entry (and inside its flattened form).
constexpr size_t kOffAlloc = 4;
constexpr size_t kOffUsed = 8;
constexpr size_t kOffItemSize = 12;
constexpr size_t kOffCount = 16;
constexpr size_t kOffType = 20;
constexpr size_t kOffNameLen = 24;
constexpr size_t kOffName = 25;

// Largest entry the message accepts, so that sizes stay within 32 bits.
constexpr uint64 kMaxEntrySize = 0x7FFFFFF0u;

inline uint32 Rd32(const uint8* p) {
    uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Wr32(uint8* p, uint32 v) {
    std::memcpy(p, &v, 4);
}

// The bits in which the n bytes at a and b differ, for sizeof(Word) <= n <= 2 * sizeof(Word):
// two loads of a word each, which overlap in the middle.
template <typename Word>
inline Word EndsDiffer(const char* a, const char* b, size_t n) {
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&a1, a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&b1, b + n - sizeof(Word), sizeof(Word));
    return (a0 ^ b0) | (a1 ^ b1);
}

// Whether the n bytes of a and b are the same text, case ignored. Names are mostly written
// alike wherever they are used: for 4 to 16 bytes they are compared a word at a time, and
// words that differ in more than the bit that sets a letter's case (0x20) in some byte
// settle it at once; only the rest are compared byte by byte.
inline bool SameName(const char* a, const char* b, size_t n) {
    if (n >= 8 && n <= 16) {
        const uint64 diff = EndsDiffer<uint64>(a, b, n);
        if (diff == 0) return true;
        if ((diff & ~uint64(0x2020202020202020u)) != 0) return false;
    } else if (n >= 4 && n < 8) {
        const uint32 diff = EndsDiffer<uint32>(a, b, n);
        if (diff == 0) return true;
        if ((diff & ~uint32(0x20202020u)) != 0) return false;
    }
    return platform::EqualNoCase(std::string_view(a, n), std::string_view(b, n));
}

// Copies size bytes; the small sizes of names, items and whole entries without a call, in
// two moves of a fixed size that overlap in the middle.
inline void CopySmall(uint8* to, const void* source, size_t size) {
    const auto* from = static_cast<const uint8*>(source);
    if (size >= 16) {
        if (size > 64) {
            std::memcpy(to, from, size);
        } else if (size > 32) {
            std::memcpy(to, from, 32);
            std::memcpy(to + size - 32, from + size - 32, 32);
        } else {
            std::memcpy(to, from, 16);
            std::memcpy(to + size - 16, from + size - 16, 16);
        }
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// Handles of the null pointer, the usual source, without a look into the table.
inline uint32 HandleOfSource(const void* p) {
    return p == nullptr ? 0 : XHandleTable::HandleOf(p);
}
inline void* SourceOfHandle(uint32 h) {
    return h == 0 ? nullptr : XHandleTable::PointerOf(h);
}

// Entry fields read from its bytes.
inline uint32 EntryUsed(const uint8* e) {
    return Rd32(e + kOffUsed);
}
inline int32 EntryType(const uint8* e) {
    return static_cast<int32>(Rd32(e + kOffType));
}
inline uint32 EntryNameLength(const uint8* e) {
    return e[kOffNameLen];
}

// Field entries of up to these sizes (header included) take blocks of a pool of that size;
// larger ones come from the heap, and so do all of them when the process has no pool left
// to give (the pools are null then). Messages likewise.
constexpr uint32 kFieldClasses[] = {64, 128};

[[gnu::always_inline]] inline XChunkPool* FieldPool(int sizeClass) {
    static XChunkPool* pools[] = {
        XChunkPool::Make("message fields 64", kFieldClasses[0], 256, 4),
        XChunkPool::Make("message fields 128", kFieldClasses[1], 128, 4),
    };
    return pools[sizeClass];
}

XChunkPool* MessagePool() {
    static XChunkPool* pool = XChunkPool::Make("messages", sizeof(XMessage), 256, 4);
    return pool;
}

}  // namespace

struct XMessage::Field {
    Field* next;
    // The entry's bytes follow: exactly its flattened form.
    uint8* Bytes() { return reinterpret_cast<uint8*>(this + 1); }
    const uint8* Bytes() const { return reinterpret_cast<const uint8*>(this + 1); }
    uint32 Alloc() const { return Rd32(Bytes() + kOffAlloc); }
    uint32 Used() const { return Rd32(Bytes() + kOffUsed); }
    uint32 ItemSize() const { return Rd32(Bytes() + kOffItemSize); }
    uint32 Count() const { return Rd32(Bytes() + kOffCount); }
    int32 Type() const { return static_cast<int32>(Rd32(Bytes() + kOffType)); }
    uint32 NameLength() const { return Bytes()[kOffNameLen]; }
    const char* Name() const { return reinterpret_cast<const char*>(Bytes() + kOffName); }
    const uint8* Items() const { return Bytes() + kOffName + NameLength(); }

    [[gnu::always_inline]] static Field* Allocate(uint32 bytes) {
        const uint64 room = uint64(sizeof(Field)) + bytes;
        void* block = nullptr;
        if (room <= kFieldClasses[0])
            block = XChunkPool::AllocIn(FieldPool(0), size_t(room));
        else if (room <= kFieldClasses[1])
            block = XChunkPool::AllocIn(FieldPool(1), size_t(room));
        else
            block = XChunkPool::AllocUnpooled(room);
        if (block == nullptr) return nullptr;
        Field* f = static_cast<Field*>(block);
        f->next = nullptr;
        return f;
    }
    static void Free(Field* f) { XChunkPool::FreeAny(f); }
    // Frees a list of fields.
    static void FreeAll(Field* f) {
        while (f != nullptr) {
            Field* n = f->next;
            Free(f);
            f = n;
        }
    }
};

void* XMessage::operator new(size_t size) {
    void* storage = operator new(size, std::nothrow);
    if (storage == nullptr) throw std::bad_alloc();
    return storage;
}

void* XMessage::operator new(size_t size, const std::nothrow_t&) noexcept {
    if (size == sizeof(XMessage)) return XChunkPool::AllocIn(MessagePool(), sizeof(XMessage));
    return ::operator new(size, std::nothrow);
}

void XMessage::operator delete(void* storage, size_t size) noexcept {
    if (storage == nullptr) return;
    if (size == sizeof(XMessage))
        XChunkPool::FreeAny(storage);
    else
        ::operator delete(storage);
}

// --- construction ---

namespace {
std::atomic<int64> gLostCopies{0};
}  // namespace

int64 XMessage::LostCopies() {
    return gLostCopies.load(std::memory_order_relaxed);
}

void XMessage::CountLostCopy() {
    gLostCopies.fetch_add(1, std::memory_order_relaxed);
}

XMessage::XMessage(const XMessage& other)
    : what(other.what),
      fSource(other.fSource),
      fTargetToken(other.fTargetToken),
      fReplyToken(other.fReplyToken),
      fReplyPort(other.fReplyPort),
      fFlags(other.fFlags) {
    CopyFieldsFrom(other);
}

XMessage& XMessage::operator=(const XMessage& other) {
    if (this == &other) return *this;
    what = other.what;
    fSource = other.fSource;
    fTargetToken = other.fTargetToken;
    fReplyToken = other.fReplyToken;
    fReplyPort = other.fReplyPort;
    fFlags = other.fFlags;
    FreeFields();
    CopyFieldsFrom(other);
    return *this;
}

[[gnu::always_inline]] inline void XMessage::ReleaseStorage() {
    // Only a message read in place has a release, for its block.
    if (fRelease != nullptr) fRelease(fBlock != nullptr ? fBlock : fInPlace);
    Field::FreeAll(fFields);
}

XMessage::~XMessage() {
    if (OwesReply()) [[unlikely]]
        SendNoReply();
    ReleaseStorage();
}

void XMessage::SendNoReply() {
    SendReplyCode(kXMsgNoReply, nullptr);
}

void XMessage::CopyFieldsFrom(const XMessage& other) {
    fFlatSize = kXMessageHeaderSize;
    fCopyFailed = false;
    if (other.fInPlace != nullptr) {
        // A copy of a message read in place has fields of its own.
        uint32 copied = 0;
        fFields = CopyEntries(other.fInPlace + kXMessageHeaderSize, other.fFlatSize - kXMessageHeaderSize, &copied);
        fFlatSize = kXMessageHeaderSize + copied;
        if (fFlatSize != other.fFlatSize) {
            // Memory ran out: the copy keeps the fields it has and says it is not whole.
            fCopyFailed = true;
            gLostCopies.fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }
    Field* tail = nullptr;
    for (const Field* f = other.fFields; f != nullptr; f = f->next) {
        const uint32 used = f->Used();
        Field* copy = Field::Allocate(used);
        if (copy == nullptr) {
            // Memory ran out: the copy keeps the fields it has and says it is not whole.
            fCopyFailed = true;
            gLostCopies.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        std::memcpy(copy->Bytes(), f->Bytes(), used);
        Wr32(copy->Bytes() + kOffAlloc, used);
        if (tail == nullptr)
            fFields = copy;
        else
            tail->next = copy;
        tail = copy;
        fFlatSize += used;
    }
}

XMessage::Field* XMessage::CopyEntries(const uint8* entries, uint32 bytes, uint32* copied) {
    // Each entry goes in front of those before it, as Unflatten reads them.
    Field* head = nullptr;
    *copied = 0;
    for (uint32 off = 0; off < bytes;) {
        const uint8* e = entries + off;
        const uint32 used = EntryUsed(e);
        Field* copy = Field::Allocate(used);
        if (copy == nullptr) return head;
        std::memcpy(copy->Bytes(), e, used);
        copy->next = head;
        head = copy;
        off += used;
        *copied = off;
    }
    return head;
}

bool XMessage::OwnFields() {
    if (fInPlace == nullptr) return true;
    uint32 copied = 0;
    Field* fields = CopyEntries(fInPlace + kXMessageHeaderSize, fFlatSize - kXMessageHeaderSize, &copied);
    if (copied != fFlatSize - kXMessageHeaderSize) {
        Field::FreeAll(fields);
        return false;
    }
    // The block stays until the fields go, so that what was read from it stays readable
    // while its field lives, as it does in a field of the message's own.
    fBlock = fInPlace;
    fInPlace = nullptr;
    fFields = fields;
    return true;
}

void XMessage::FreeFields() {
    ReleaseStorage();
    fBlock = nullptr;
    fInPlace = nullptr;
    fRelease = nullptr;
    fFields = nullptr;
    fFlatSize = kXMessageHeaderSize;
}

void XMessage::Clear() {
    FreeFields();
}

// --- fields ---

[[gnu::always_inline]] inline const uint8* XMessage::FindEntry(const char* name, size_t n, int32 type) const {
    if (n > 255) return nullptr;
    if (fInPlace != nullptr) {
        // Entries in the block, which stand in the reverse order of the fields: the last
        // match is the first field.
        const uint8* found = nullptr;
        const uint8* end = fInPlace + fFlatSize;
        for (const uint8* e = fInPlace + kXMessageHeaderSize; e < end; e += EntryUsed(e)) {
            if (EntryNameLength(e) != n || (type != 0 && EntryType(e) != type)) continue;
            if (SameName(reinterpret_cast<const char*>(e + kOffName), name, n)) found = e;
        }
        return found;
    }
    if (fFields == nullptr) return nullptr;
    for (const Field* f = fFields; f != nullptr; f = f->next) {
        if (f->NameLength() != n || (type != 0 && f->Type() != type)) continue;
        if (SameName(f->Name(), name, n)) return f->Bytes();
    }
    return nullptr;
}

XMessage::Field* XMessage::FindField(XFieldName name, int32 type) const {
    if (name.text == nullptr) return nullptr;
    const uint8* e = FindEntry(name.text, name.length, type);
    // An entry's Field lies just before its bytes; of an entry read in place there is
    // none, and the pointer only tells that the field exists.
    return e == nullptr ? nullptr : reinterpret_cast<Field*>(const_cast<uint8*>(e) - sizeof(Field));
}

[[gnu::always_inline]] inline XMessage::Field* XMessage::NewField(const char* name, size_t n, int32 type,
                                                                  const void* data, int32 size, bool fixed) {
    const uint64 items = fixed ? uint64(size) : uint64(size) + 4;
    const uint64 entry = kOffName + n + items;
    if (entry > kMaxEntrySize || uint64(fFlatSize) + entry > kMaxEntrySize) return nullptr;
    Field* f = Field::Allocate(static_cast<uint32>(entry));
    if (f == nullptr) return nullptr;
    uint8* b = f->Bytes();
    Wr32(b, 0);
    Wr32(b + kOffAlloc, static_cast<uint32>(entry));
    Wr32(b + kOffUsed, static_cast<uint32>(entry));
    Wr32(b + kOffItemSize, fixed ? static_cast<uint32>(size) : 0);
    Wr32(b + kOffCount, 1);
    Wr32(b + kOffType, static_cast<uint32>(type));
    b[kOffNameLen] = static_cast<uint8>(n);
    CopySmall(b + kOffName, name, n);
    uint8* item = b + kOffName + n;
    if (!fixed) {
        Wr32(item, static_cast<uint32>(size));
        item += 4;
    }
    CopySmall(item, data, static_cast<size_t>(size));
    f->next = fFields;
    fFields = f;
    fFlatSize += static_cast<uint32>(entry);
    return f;
}

void XMessage::UnlinkField(Field* field) {
    Field** link = &fFields;
    while (*link != nullptr && *link != field) link = &(*link)->next;
    if (*link == field) *link = field->next;
    field->next = nullptr;
}

XMessage::Field* XMessage::AppendItem(Field* field, const void* data, int32 size) {
    const bool variable = field->ItemSize() == 0;
    const uint64 written = uint64(size) + (variable ? 4 : 0);
    const uint64 need = uint64(field->Used()) + written;
    if (need > kMaxEntrySize || uint64(fFlatSize) + written > kMaxEntrySize) return nullptr;
    if (field->Count() >= 0x7FFFFFFFu) return nullptr;
    if (field->Alloc() < need) {
        Field* grown = Field::Allocate(static_cast<uint32>(need));
        if (grown == nullptr) return nullptr;
        std::memcpy(grown->Bytes(), field->Bytes(), field->Used());
        Wr32(grown->Bytes() + kOffAlloc, static_cast<uint32>(need));
        UnlinkField(field);
        Field::Free(field);
        grown->next = fFields;
        fFields = grown;
        field = grown;
    }
    uint8* b = field->Bytes();
    uint8* at = b + field->Used();
    if (variable) {
        Wr32(at, static_cast<uint32>(size));
        at += 4;
    }
    if (size > 0) std::memcpy(at, data, static_cast<size_t>(size));
    Wr32(b + kOffUsed, static_cast<uint32>(need));
    Wr32(b + kOffCount, field->Count() + 1);
    fFlatSize += static_cast<uint32>(written);
    return field;
}

inline const uint8* XMessage::ItemAt(const uint8* entry, int32 index, int32* size) {
    if (entry == nullptr || index < 0 || static_cast<uint32>(index) >= Rd32(entry + kOffCount)) return nullptr;
    const uint8* items = entry + kOffName + EntryNameLength(entry);
    const uint32 itemSize = Rd32(entry + kOffItemSize);
    if (itemSize != 0) {
        if (size != nullptr) *size = static_cast<int32>(itemSize);
        return items + uint64(itemSize) * uint32(index);
    }
    const uint8* p = items;
    for (int32 i = 0; i < index; ++i) p += 4 + Rd32(p);
    if (size != nullptr) *size = static_cast<int32>(Rd32(p));
    return p + 4;
}

int32 XMessage::AddData(XFieldName name, int32 type, const void* data, int32 size, bool fixed, int32 /*reserve*/) {
    if (name.text == nullptr || data == nullptr || size < 0) return -1;
    const size_t n = name.length;
    if (n > 255 || (fInPlace != nullptr && !OwnFields())) return -1;
    // An item size of 0 marks variable-size items, so an empty item is stored as one.
    if (size == 0) fixed = false;
    // The fields are the message's own now; before its first there is none to look up.
    if (const uint8* e = fFields != nullptr ? FindEntry(name.text, n, type) : nullptr) {
        Field* f = reinterpret_cast<Field*>(const_cast<uint8*>(e) - sizeof(Field));
        if (f->ItemSize() != 0 && f->ItemSize() != static_cast<uint32>(size)) return -1;
        return AppendItem(f, data, size) != nullptr ? 0 : -1;
    }
    return NewField(name.text, n, type, data, size, fixed) != nullptr ? 0 : -1;
}

// A value of a fixed size: the first field of a message of its own is written at once,
// with the size known here; the rest go through AddData.
template <int32 Size>
[[gnu::always_inline]] inline int32 XMessage::AddFixed(XFieldName name, int32 type, const void* data) {
    if (fFields != nullptr || fInPlace != nullptr || name.text == nullptr || name.length > 255) [[unlikely]]
        return AddData(name, type, data, Size);
    return NewField(name.text, name.length, type, data, Size, true) != nullptr ? 0 : -1;
}

int32 XMessage::AddBool(XFieldName name, bool value) {
    const uint8 b = value ? 1 : 0;
    return AddFixed<1>(name, kXTypeBool, &b);
}
int32 XMessage::AddInt32(XFieldName name, int32 value) {
    return AddFixed<4>(name, kXTypeInt32, &value);
}
int32 XMessage::AddFloat(XFieldName name, float value) {
    return AddFixed<4>(name, kXTypeFloat, &value);
}
int32 XMessage::AddDouble(XFieldName name, double value) {
    return AddFixed<8>(name, kXTypeDouble, &value);
}
int32 XMessage::AddPointer(XFieldName name, const void* value) {
    const uint32 handle = XHandleTable::HandleOf(value);
    return AddFixed<4>(name, kXTypePointer, &handle);
}
int32 XMessage::AddRect(XFieldName name, const XRect& rect) {
    const int32 v[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return AddFixed<16>(name, kXTypeRect, v);
}
int32 XMessage::AddPoint(XFieldName name, const XPoint& point) {
    const int32 v[2] = {point.x, point.y};
    return AddFixed<8>(name, kXTypePoint, v);
}
int32 XMessage::AddColor(XFieldName name, const XColor& color) {
    const uint8 v[4] = {color.red, color.green, color.blue, color.alpha};
    return AddFixed<4>(name, kXTypeColor, v);
}
int32 XMessage::AddRGB(XFieldName name, uint8 red, uint8 green, uint8 blue) {
    return AddColor(name, XColor(red, green, blue, 255));
}
int32 XMessage::AddString(XFieldName name, const char* text) {
    if (text == nullptr) return -1;
    const size_t len = std::strlen(text) + 1;
    if (len > kMaxEntrySize) return -1;
    return AddData(name, kXTypeString, text, static_cast<int32>(len), false);
}
int32 XMessage::AddMessage(XFieldName name, const XMessage& message) {
    if (name.text == nullptr) return -1;
    const uint32 size = message.FlattenedSize();
    uint8* flat = static_cast<uint8*>(std::malloc(size));
    if (flat == nullptr) return -1;
    int32 r = message.Flatten(flat, size);
    if (r == 0) r = AddData(name, kXTypeMessage, flat, static_cast<int32>(size), false);
    std::free(flat);
    return r;
}

int32 XMessage::ReplaceRect(XFieldName name, const XRect& rect, int32 index) {
    // Changed in place only in storage of its own (when memory runs out, the value is added).
    const Field* f = OwnFields() ? FindField(name, kXTypeRect) : nullptr;
    int32 size = 0;
    if (const uint8* item = ItemAt(f != nullptr ? f->Bytes() : nullptr, index, &size); item != nullptr && size == 16) {
        const int32 v[4] = {rect.left, rect.top, rect.right, rect.bottom};
        std::memcpy(const_cast<uint8*>(item), v, 16);
        return 0;
    }
    AddRect(name, rect);
    return 0;
}

int32 XMessage::ReplaceColor(XFieldName name, const XColor& color, int32 index) {
    // Changed in place only in storage of its own (when memory runs out, the value is added).
    const Field* f = OwnFields() ? FindField(name, kXTypeColor) : nullptr;
    int32 size = 0;
    if (const uint8* item = ItemAt(f != nullptr ? f->Bytes() : nullptr, index, &size); item != nullptr && size == 4) {
        const uint8 v[4] = {color.red, color.green, color.blue, color.alpha};
        std::memcpy(const_cast<uint8*>(item), v, 4);
        return 0;
    }
    AddColor(name, color);
    return 0;
}

// --- finding ---

inline const uint8* XMessage::FindItem(XFieldName name, int32 type, int32 index, int32* size) const {
    if (name.text == nullptr) return nullptr;
    return ItemAt(FindEntry(name.text, name.length, type), index, size);
}

XResult XMessage::FindData(XFieldName name, int32 type, const void** data, int32* size, int32 index) const {
    int32 s = 0;
    const uint8* item = FindItem(name, type, index, &s);
    if (item == nullptr) return kXErrFailed;
    if (data != nullptr) *data = item;
    if (size != nullptr) *size = s;
    return kXOk;
}

// An item of at least `need` bytes, or null.
inline const uint8* XMessage::FixedItem(XFieldName name, int32 type, int32 index, int32 need) const {
    int32 size = 0;
    const uint8* item = FindItem(name, type, index, &size);
    return item != nullptr && size >= need ? item : nullptr;
}

XResult XMessage::FindBool(XFieldName name, bool* value, int32 index) const {
    const uint8* p = FixedItem(name, kXTypeBool, index, 1);
    if (p == nullptr) return kXErrFailed;
    if (value != nullptr) *value = *p != 0;
    return kXOk;
}
XResult XMessage::FindInt32(XFieldName name, int32* value, int32 index) const {
    const uint8* p = FixedItem(name, kXTypeInt32, index, 4);
    if (p == nullptr) return kXErrFailed;
    if (value != nullptr) std::memcpy(value, p, 4);
    return kXOk;
}
XResult XMessage::FindFloat(XFieldName name, float* value, int32 index) const {
    const uint8* p = FixedItem(name, kXTypeFloat, index, 4);
    if (p == nullptr) return kXErrFailed;
    if (value != nullptr) std::memcpy(value, p, 4);
    return kXOk;
}
XResult XMessage::FindPointer(XFieldName name, void** value, int32 index) const {
    const uint8* p = FixedItem(name, kXTypePointer, index, 4);
    if (p == nullptr) return kXErrFailed;
    if (value != nullptr) *value = XHandleTable::PointerOf(Rd32(p));
    return kXOk;
}
XResult XMessage::FindRect(XFieldName name, XRect* value, int32 index) const {
    const uint8* p = FixedItem(name, kXTypeRect, index, 16);
    if (p == nullptr) return kXErrFailed;
    if (value != nullptr) {
        int32 v[4];
        std::memcpy(v, p, 16);
        value->Set(v[0], v[1], v[2], v[3]);
    }
    return kXOk;
}
XResult XMessage::FindPoint(XFieldName name, XPoint* value, int32 index) const {
    const uint8* p = FixedItem(name, kXTypePoint, index, 8);
    if (p == nullptr) {
        if (value != nullptr) *value = XPoint(0, 0);
        return kXErrFailed;
    }
    if (value != nullptr) {
        int32 v[2];
        std::memcpy(v, p, 8);
        *value = XPoint(v[0], v[1]);
    }
    return kXOk;
}
XResult XMessage::FindColor(XFieldName name, XColor* value, int32 index) const {
    const uint8* p = FixedItem(name, kXTypeColor, index, 4);
    if (p == nullptr) return kXErrFailed;
    if (value != nullptr) value->SetBytes(p);
    return kXOk;
}
XResult XMessage::FindString(XFieldName name, const char** text, int32 index) const {
    const void* data = nullptr;
    int32 size = 0;
    if (FindData(name, kXTypeString, &data, &size, index) != kXOk) return kXErrFailed;
    // Only terminated texts are handed out, so that no reader runs past the item.
    if (size < 1 || static_cast<const char*>(data)[size - 1] != '\0') return kXErrFailed;
    if (text != nullptr) *text = static_cast<const char*>(data);
    return kXOk;
}
XResult XMessage::FindMessage(XFieldName name, XMessage* message, int32 index) const {
    const void* data = nullptr;
    int32 size = 0;
    if (FindData(name, kXTypeMessage, &data, &size, index) != kXOk) return kXErrFailed;
    if (message == nullptr) return kXOk;
    if (message->Unflatten(data, static_cast<size_t>(size)) != 0) {
        message->Clear();
        return kXErrFailed;
    }
    return kXOk;
}

// --- getting ---

bool XMessage::GetBool(XFieldName name, int32 index) const {
    bool v = false;
    (void)FindBool(name, &v, index);  // a missing field reads as the default
    return v;
}
int8 XMessage::GetInt8(XFieldName name, int32 index) const {
    const uint8* p = FixedItem(name, kXTypeInt8, index, 1);
    return p == nullptr ? 0 : static_cast<int8>(*p);
}
int32 XMessage::GetInt32(XFieldName name, int32 index) const {
    int32 v = 0;
    (void)FindInt32(name, &v, index);  // a missing field reads as the default
    return v;
}
float XMessage::GetFloat(XFieldName name, int32 index) const {
    float v = 0.0f;
    (void)FindFloat(name, &v, index);  // a missing field reads as the default
    return v;
}
void* XMessage::GetPointer(XFieldName name, int32 index) const {
    void* v = nullptr;
    (void)FindPointer(name, &v, index);  // a missing field reads as the default
    return v;
}
XRect XMessage::GetRect(XFieldName name, int32 index) const {
    XRect v(0, 0, 0, 0);
    (void)FindRect(name, &v, index);  // a missing field reads as the default
    return v;
}
XColor XMessage::GetColor(XFieldName name, int32 index) const {
    XColor v(0, 0, 0, 255);
    (void)FindColor(name, &v, index);  // a missing field reads as the default
    return v;
}
const char* XMessage::GetString(XFieldName name, int32 index) const {
    const char* v = "";
    (void)FindString(name, &v, index);  // a missing field reads as the default
    return v;
}

// --- counting ---

int32 XMessage::CountFields(int32 type) const {
    int32 n = 0;
    if (fInPlace != nullptr) {
        for (const uint8* e = fInPlace + kXMessageHeaderSize; e < fInPlace + fFlatSize; e += EntryUsed(e))
            if (type == 0 || EntryType(e) == type) ++n;
        return n;
    }
    for (const Field* f = fFields; f != nullptr; f = f->next)
        if (type == 0 || f->Type() == type) ++n;
    return n;
}

int32 XMessage::CountItems(int32 type, XFieldName name) const {
    if (name.text == nullptr) return 0;
    const uint8* e = FindEntry(name.text, name.length, type);
    return e == nullptr ? 0 : static_cast<int32>(Rd32(e + kOffCount));
}

bool XMessage::FieldInfo(int32 i, const char** name, int32* nameLength, int32* type, int32* count) const {
    if (i < 0) return false;
    const uint8* e = nullptr;
    if (fInPlace != nullptr) {
        // Field i is entry count - 1 - i of the block.
        const int32 count = CountFields(0);
        if (i >= count) return false;
        e = fInPlace + kXMessageHeaderSize;
        for (int32 k = 0; k < count - 1 - i; ++k) e += EntryUsed(e);
    } else {
        const Field* f = fFields;
        for (int32 k = 0; f != nullptr && k < i; ++k) f = f->next;
        if (f == nullptr) return false;
        e = f->Bytes();
    }
    if (name != nullptr) *name = reinterpret_cast<const char*>(e + kOffName);
    if (nameLength != nullptr) *nameLength = static_cast<int32>(EntryNameLength(e));
    if (type != nullptr) *type = EntryType(e);
    if (count != nullptr) *count = static_cast<int32>(Rd32(e + kOffCount));
    return true;
}

// --- flattening ---

namespace {

// Whether the entry at e of size bytes, with left bytes of the message from e on, is well
// formed: its name and items lie within it and fill it.
bool EntryWellFormed(const uint8* e, uint32 size, uint32 left) {
    if (size < kOffName || size > left) return false;
    const uint32 n = e[kOffNameLen];
    if (kOffName + n > size) return false;
    const uint32 itemSize = Rd32(e + kOffItemSize);
    const uint32 count = Rd32(e + kOffCount);
    if (count > 0x7FFFFFFFu) return false;
    const uint32 itemBytes = size - static_cast<uint32>(kOffName) - n;
    if (itemSize != 0) return uint64(itemSize) * count == itemBytes;
    // Variable items: a 32-bit length and that many bytes each, ending at the entry's end.
    if (count > itemBytes / 4) return false;
    const uint8* p = e + kOffName + n;
    uint32 rest = itemBytes;
    for (uint32 i = 0; i < count; ++i) {
        if (rest < 4) return false;
        const uint32 len = Rd32(p);
        if (len > rest - 4) return false;
        p += 4 + len;
        rest -= 4 + len;
    }
    return rest == 0;
}

// Whether the bytes bytes at entries are well-formed entries exactly as fields of a message
// would flatten them (link slot 0, allocated size equal to the entry's size), so that a
// message can read them in place and flatten them again unchanged.
bool EntriesReadableInPlace(const uint8* entries, uint32 bytes) {
    for (uint32 off = 0; off < bytes;) {
        const uint8* e = entries + off;
        const uint32 left = bytes - off;
        if (left < kOffName) return false;
        const uint32 size = Rd32(e + kOffUsed);
        if (Rd32(e) != 0 || Rd32(e + kOffAlloc) != size || !EntryWellFormed(e, size, left)) return false;
        off += size;
    }
    return true;
}

}  // namespace

void XMessage::WriteFlattened(uint8* out) const {
    Wr32(out + kXHeaderTotalSize, fFlatSize);
    Wr32(out + kXHeaderWhat, static_cast<uint32>(what));
    Wr32(out + kXHeaderSource, HandleOfSource(fSource));
    Wr32(out + kXHeaderTargetToken, static_cast<uint32>(fTargetToken));
    Wr32(out + kXHeaderReplyToken, static_cast<uint32>(fReplyToken));
    Wr32(out + kXHeaderReplyPort, static_cast<uint32>(fReplyPort));
    Wr32(out + kXHeaderFlags, fFlags & ~kXMsgReplySent);
    uint8* at = out + kXMessageHeaderSize;
    if (fInPlace != nullptr) {
        // Entries read in place are kept only when they are as the fields would write them;
        // the fields stand in their reverse order.
        const uint32 bytes = fFlatSize - kXMessageHeaderSize;
        const uint8* entries = fInPlace + kXMessageHeaderSize;
        for (uint32 off = 0; off < bytes;) {
            const uint32 used = EntryUsed(entries + off);
            CopySmall(at + (bytes - off - used), entries + off, used);
            off += used;
        }
        return;
    }
    for (const Field* f = fFields; f != nullptr; f = f->next) {
        const uint32 used = f->Used();
        CopySmall(at, f->Bytes(), used);
        at += used;
    }
}

int32 XMessage::Flatten(void* buffer, uint32 capacity) const {
    if (buffer == nullptr || capacity < fFlatSize) return -1;
    WriteFlattened(static_cast<uint8*>(buffer));
    return 0;
}

int32 XMessage::Unflatten(const void* buffer, size_t length) {
    return Unflatten(buffer, length, nullptr);
}

struct XMessage::Header {
    uint32 total;
    int32 what;
    void* source;
    int32 targetToken;
    int32 replyToken;
    int32 replyPort;
    uint32 flags;
};

[[gnu::always_inline]] inline XMessage::Header XMessage::HeaderAt(const uint8* in) {
    return Header{Rd32(in + kXHeaderTotalSize),
                  static_cast<int32>(Rd32(in + kXHeaderWhat)),
                  SourceOfHandle(Rd32(in + kXHeaderSource)),
                  static_cast<int32>(Rd32(in + kXHeaderTargetToken)),
                  static_cast<int32>(Rd32(in + kXHeaderReplyToken)),
                  static_cast<int32>(Rd32(in + kXHeaderReplyPort)),
                  Rd32(in + kXHeaderFlags) & ~kXMsgReplySent};
}

bool XMessage::OwedReplyAt(const void* buffer, size_t length, XReplyAddress* owed) {
    if (buffer == nullptr || length < kXMessageHeaderSize) return false;
    const Header h = HeaderAt(static_cast<const uint8*>(buffer));
    if ((h.flags & (kXMsgDelivered | kXMsgReplyWanted)) != (kXMsgDelivered | kXMsgReplyWanted) || h.replyPort < 0)
        return false;
    if (owed != nullptr) *owed = XReplyAddress{h.replyPort, h.replyToken};
    return true;
}

void XMessage::ReadHeader(const uint8* in) {
    const Header h = HeaderAt(in);
    what = h.what;
    fSource = h.source;
    fTargetToken = h.targetToken;
    fReplyToken = h.replyToken;
    fReplyPort = h.replyPort;
    fFlags = h.flags;
}

int32 XMessage::Unflatten(const void* buffer, size_t length, bool* outOfMemory) {
    if (outOfMemory != nullptr) *outOfMemory = false;
    if (buffer == nullptr || length < kXMessageHeaderSize) return -1;
    const uint8* in = static_cast<const uint8*>(buffer);
    const uint32 total = HeaderAt(in).total;
    ReadHeader(in);
    FreeFields();
    if (total < kXMessageHeaderSize || total > length || total > kMaxEntrySize) return -1;

    Field* head = nullptr;
    auto fail = [&head]() {
        Field::FreeAll(head);
        return -1;
    };
    uint32 off = kXMessageHeaderSize;
    while (off < total) {
        const uint32 left = total - off;
        if (left < kOffName) return fail();
        const uint8* e = in + off;
        const uint32 size = Rd32(e + kOffUsed);
        if (size == 0 && CoreEdition().unflattenStopsAtEmptyEntry) {
            // The installer's reader ends at an empty entry and keeps what it read before it.
            fFields = head;
            fFlatSize = off;
            return static_cast<int32>(kXErrFailed);
        }
        if (!EntryWellFormed(e, size, left)) return fail();
        Field* f = Field::Allocate(size);
        if (f == nullptr) {
            if (outOfMemory != nullptr) *outOfMemory = true;
            return fail();
        }
        std::memcpy(f->Bytes(), e, size);
        Wr32(f->Bytes(), 0);
        Wr32(f->Bytes() + kOffAlloc, size);
        f->next = head;
        head = f;
        off += size;
    }
    fFields = head;
    fFlatSize = total;
    return 0;
}

// Every member is set once, from the header.
XMessage::XMessage(const Header& header, const uint8* in, uint32 total, void (*release)(const void*))
    : what(header.what),
      fSource(header.source),
      fTargetToken(header.targetToken),
      fReplyToken(header.replyToken),
      fReplyPort(header.replyPort),
      fFlags(header.flags),
      fFlatSize(total),
      fInPlace(in),
      fRelease(release) {}

XMessage* XMessage::MakeInPlace(void* room, const void* buffer, size_t length, void (*release)(const void*)) {
    const uint8* in = static_cast<const uint8*>(buffer);
    if (length < kXMessageHeaderSize || Rd32(in + kXHeaderTotalSize) != length || length > kMaxEntrySize)
        return nullptr;
    // A message's own flattening writes its entries as they are kept, and keeps only entries
    // it made or checked: they are not looked at again (but where assertions are on).
    assert(EntriesReadableInPlace(in + kXMessageHeaderSize, static_cast<uint32>(length) - kXMessageHeaderSize));
    return new (room) XMessage(HeaderAt(in), in, static_cast<uint32>(length), release);
}

XMessage* XMessage::FromPortBlock(const void* data, size_t length, void* room, void (*release)(const void*), bool* kept,
                                  XReplyAddress* owed) {
    static_assert(sizeof(XMessage) <= kXPortReaderRoom && alignof(XMessage) <= 8,
                  "a message fits the reader's room of its block");
    if (room != nullptr) {
        if (XMessage* m = MakeInPlace(room, data, length, nullptr)) {
            if (kept != nullptr) *kept = true;
            return m;
        }
    }
    return FromCheckedBytes(data, length, room, release, kept, owed);
}

namespace {
// The release of a message built in its block's room: the block goes with the message.
void KeptWithTheMessage(const void*) {}
}  // namespace

XMessage* XMessage::FromCheckedBytes(const void* data, size_t length, void* room, void (*release)(const void*),
                                     bool* kept, XReplyAddress* owed) {
    XMessage* m = room != nullptr ? new (room) XMessage : new (std::nothrow) XMessage;
    bool outOfMemory = m == nullptr;
    if (m != nullptr) {
        int32 result = 0;
        const bool inPlace =
            m->UnflattenInPlace(data, length, room != nullptr ? &KeptWithTheMessage : release, &result, &outOfMemory);
        // A message in the block's room owns the block, whatever it read.
        if (kept != nullptr) *kept = inPlace || room != nullptr;
    }
    if (!outOfMemory) return m;
    // Memory ran out: the message is not delivered, with some of its fields missing or at
    // all (a malformed message is still delivered, as it came). The reply it owes is read
    // from the header before the message goes (one built in the block's room takes the block
    // with it), for the reader to answer once memory allows.
    if (owed != nullptr) {
        if (!OwedReplyAt(data, length, owed)) *owed = XReplyAddress{-1, -1};
    }
    if (m != nullptr) m->fFlags |= kXMsgReplySent;
    delete m;
    return nullptr;
}

bool XMessage::UnflattenInPlace(const void* buffer, size_t length, void (*release)(const void*), int32* result,
                                bool* outOfMemory) {
    if (release != nullptr && buffer != nullptr && length >= kXMessageHeaderSize) {
        const uint8* in = static_cast<const uint8*>(buffer);
        const uint32 total = HeaderAt(in).total;
        if (total >= kXMessageHeaderSize && total <= length && total <= kMaxEntrySize &&
            EntriesReadableInPlace(in + kXMessageHeaderSize, total - kXMessageHeaderSize)) {
            if (fFields != nullptr || fInPlace != nullptr || fBlock != nullptr) FreeFields();
            ReadHeader(in);
            fInPlace = in;
            fRelease = release;
            fFlatSize = total;
            if (result != nullptr) *result = 0;
            if (outOfMemory != nullptr) *outOfMemory = false;
            return true;
        }
    }
    const int32 r = Unflatten(buffer, length, outOfMemory);
    if (result != nullptr) *result = r;
    return false;
}

// --- posting and replies ---

bool XMessage::FillPortBlock(void* data, void* context) {
    static_cast<const XMessage*>(context)->WriteFlattened(static_cast<uint8*>(data));
    return true;
}

namespace {

// Addresses message, writes it into port (an id or a handle) with the flags of a posted
// message, and puts the flags back.
template <typename PortRef>
XResult PostFlattened(XMessage* message, const PortRef& port, int32 targetToken, int32 replyPort, int32 replyToken,
                      bool (*fill)(void*, void*)) {
    message->SetTargetToken(targetToken);
    message->SetReplyAddress(replyPort, replyToken);
    const uint32 saved = message->Flags();
    uint32 flags = saved | kXMsgDelivered;
    if (replyPort != -1) flags |= kXMsgReplyWanted;
    message->SetFlags(flags);
    const int32 r =
        WritePortFlattened(port, message->what, static_cast<int32>(message->FlattenedSize()), fill, message);
    message->SetFlags(saved);
    return r == 0 ? kXOk : kXErrFailed;
}

}  // namespace

XResult XMessage::PostToPort(int32 port, int32 targetToken, int32 replyPort, int32 replyToken) {
    return PostFlattened(this, port, targetToken, replyPort, replyToken, &XMessage::FillPortBlock);
}

XResult XMessage::PostToPort(const XPortHandle& port, int32 targetToken, int32 replyPort, int32 replyToken) {
    return PostFlattened(this, port, targetToken, replyPort, replyToken, &XMessage::FillPortBlock);
}

int32 XMessage::SendReply(XMessage* reply, XHandler* replyHandler) {
    if (reply == nullptr || !OwesReply() || fReplyPort < 0) return -1;
    fFlags |= kXMsgReplySent;
    int32 port = -1;
    int32 token = -1;
    if (replyHandler != nullptr && replyHandler->Looper() != nullptr) {
        port = replyHandler->Looper()->PortId();
        token = replyHandler->Token();
    }
    const uint32 saved = reply->fFlags;
    reply->fFlags |= kXMsgIsReply;
    const XResult r = reply->PostToPort(fReplyPort, fReplyToken, port, token);
    reply->fFlags = saved;
    return static_cast<int32>(r);
}

int32 XMessage::SendReplyCode(int32 code, XHandler* replyHandler) {
    XMessage reply(code);
    return SendReply(&reply, replyHandler);
}
