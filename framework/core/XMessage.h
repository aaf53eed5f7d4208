// XMessage: a 32-bit what code and a list of named, typed fields, with the addressing a
// looper needs (target token, reply port and reply token).
//
// Inside one thread a message passes by pointer; between threads it travels only as a
// flattened byte copy through a port. The flattened form is a 28-byte little-endian
// header followed by one entry per field, newest first:
//   header: total size, what, source (32-bit handle), target token, reply token,
//           reply port, flags (0x10000 cleared)
//   entry:  link, allocated size, entry size (25 + n + items), item size (0 = variable),
//           item count, type code, name length n (1 byte), name, items
// A field entry is kept in memory exactly as it is flattened, so flattening copies bytes.
// A message read from a port may also read its entries in place, from the block it came
// in, until it is first changed (UnflattenInPlace).
//
// Threads: one thread at a time owns a message (its calls take no lock); it crosses threads only flattened.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "core/XColor.h"
#include "core/XMessageCodes.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XHandler;
struct XPortRecord;

// A field's name as a message's calls take it: its text, and its length measured where the
// call is written, so that a name written out as a literal costs nothing to measure.
struct XFieldName {
    XFieldName(const char* name) : text(name), length(name != nullptr ? __builtin_strlen(name) : 0) {}
    const char* text;
    size_t length;
};

// Field type codes.
enum : int32 {
    kXTypeBool = 1,
    kXTypeInt8 = 2,
    kXTypeInt32 = 4,
    kXTypeFloat = 6,
    kXTypeDouble = 7,
    kXTypeMessage = 8,
    kXTypePointer = 9,
    kXTypeRect = 10,
    kXTypePoint = 11,
    kXTypeColor = 12,
    kXTypeString = 13,
    kXTypeRaw = 14,
};

// Message flags.
enum : uint32 {
    kXMsgReplyWanted = 0x1,
    kXMsgIsReply = 0x2,
    kXMsgDelivered = 0x4,  // came through a port
    kXMsgReplySent = 0x10000,
};

// The flattened header: seven little-endian 32-bit words, at these offsets.
enum XMessageHeaderWord : uint32 {
    kXHeaderTotalSize = 0,  // bytes of the whole flattening, header included
    kXHeaderWhat = 4,
    kXHeaderSource = 8,  // the source pointer's handle (XHandleTable)
    kXHeaderTargetToken = 12,
    kXHeaderReplyToken = 16,
    kXHeaderReplyPort = 20,
    kXHeaderFlags = 24,  // kXMsgReplySent is never written
};
// Size of the flattened header.
constexpr uint32 kXMessageHeaderSize = 28;

// Where a reply goes: a port and a handler's token there (port -1: nowhere).
struct XReplyAddress {
    int32 port;
    int32 token;
};
// Size of a field entry's header before its name.
constexpr uint32 kXFieldHeaderSize = 25;

class XMessage {
public:
    // One field entry: the block holds the entry's flattened bytes, of which the first
    // four (the link slot) are unused in memory.
    struct Field;

    explicit XMessage(int32 w = 0) : what(w) {}
    // A copy that runs out of memory for a field keeps the fields copied so far and answers
    // true to CopyFailed (it is counted in LostCopies): such a copy is not to be sent.
    XMessage(const XMessage& other);
    XMessage& operator=(const XMessage& other);
    // Sends the reply 20000017 first when the message owes a reply.
    virtual ~XMessage();

    // Messages made with new, and their small fields, take pooled storage that any thread
    // may give back (a looper makes one for every message it reads from its port).
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* storage, size_t size) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // Frees every field; the header fields stay.
    void Clear();

    // Whether the copy constructor or the assignment that made this message ran out of
    // memory and left fields out.
    bool CopyFailed() const { return fCopyFailed; }
    // Copies of messages that were not sent because they could not be made whole (a failed
    // copy, or a field the sender adds to its copy that memory did not allow), process-wide.
    static int64 LostCopies();
    // Counts a copy that its sender did not send because a field could not be added.
    static void CountLostCopy();

    // --- header ---
    int32 what = 0;
    int32 What() const { return what; }
    void* Source() const { return fSource; }
    void SetSource(void* source) { fSource = source; }
    int32 TargetToken() const { return fTargetToken; }
    void SetTargetToken(int32 token) { fTargetToken = token; }
    int32 ReplyToken() const { return fReplyToken; }
    int32 ReplyPort() const { return fReplyPort; }
    void SetReplyAddress(int32 port, int32 token) {
        fReplyPort = port;
        fReplyToken = token;
    }
    uint32 Flags() const { return fFlags; }
    void SetFlags(uint32 flags) { fFlags = flags; }
    // 28 plus the sizes of all field entries.
    uint32 FlattenedSize() const { return fFlatSize; }
    // True when the message came through a port with a reply wanted and none sent yet.
    bool OwesReply() const {
        return (fFlags & (kXMsgDelivered | kXMsgReplyWanted)) == (kXMsgDelivered | kXMsgReplyWanted) &&
               !(fFlags & kXMsgReplySent);
    }
    // The installer's names of the two above.
    bool IsReplyPending() const { return OwesReply(); }
    uint32 FlatSize() const { return FlattenedSize(); }

    // --- adding: 0, or -1 (name or data missing, out of memory, size mismatch) ---
    int32 AddData(XFieldName name, int32 type, const void* data, int32 size, bool fixed = true, int32 reserve = 1);
    int32 AddBool(XFieldName name, bool value);
    int32 AddInt32(XFieldName name, int32 value);
    int32 AddFloat(XFieldName name, float value);
    int32 AddDouble(XFieldName name, double value);
    int32 AddPointer(XFieldName name, const void* value);
    int32 AddRect(XFieldName name, const XRect& rect);
    int32 AddPoint(XFieldName name, const XPoint& point);
    int32 AddColor(XFieldName name, const XColor& color);
    int32 AddRGB(XFieldName name, uint8 red, uint8 green, uint8 blue);
    int32 AddString(XFieldName name, const char* text);
    int32 AddMessage(XFieldName name, const XMessage& message);
    // Overwrite item index when it exists, else add the value; 0.
    int32 ReplaceRect(XFieldName name, const XRect& rect, int32 index = 0);
    int32 ReplaceColor(XFieldName name, const XColor& color, int32 index = 0);

    // --- finding: 0, or kXErrFailed when the field or item is missing ---
    XResult FindData(XFieldName name, int32 type, const void** data, int32* size, int32 index = 0) const;
    XResult FindBool(XFieldName name, bool* value, int32 index = 0) const;
    XResult FindInt32(XFieldName name, int32* value, int32 index = 0) const;
    XResult FindFloat(XFieldName name, float* value, int32 index = 0) const;
    XResult FindPointer(XFieldName name, void** value, int32 index = 0) const;
    XResult FindRect(XFieldName name, XRect* value, int32 index = 0) const;
    // On failure the point is set to 0, 0.
    XResult FindPoint(XFieldName name, XPoint* value, int32 index = 0) const;
    XResult FindColor(XFieldName name, XColor* value, int32 index = 0) const;
    // A pointer to the stored text, valid while the message and the field live.
    XResult FindString(XFieldName name, const char** text, int32 index = 0) const;
    // Rebuilds the embedded message into message; clears it when the bytes do not read back.
    XResult FindMessage(XFieldName name, XMessage* message, int32 index = 0) const;

    // --- getting: the value or a default, never a failure ---
    bool GetBool(XFieldName name, int32 index = 0) const;
    int8 GetInt8(XFieldName name, int32 index = 0) const;
    int32 GetInt32(XFieldName name, int32 index = 0) const;
    float GetFloat(XFieldName name, int32 index = 0) const;
    void* GetPointer(XFieldName name, int32 index = 0) const;
    XRect GetRect(XFieldName name, int32 index = 0) const;          // default 0, 0, 0, 0
    XColor GetColor(XFieldName name, int32 index = 0) const;        // default 0, 0, 0, 255
    const char* GetString(XFieldName name, int32 index = 0) const;  // default ""

    // --- counting ---
    // Number of fields of type, or of all fields for type 0.
    int32 CountFields(int32 type = 0) const;
    // Item count of the named field of that type; 0 when missing.
    int32 CountItems(int32 type, XFieldName name) const;
    // The field of that name (case ignored) and type (any type for 0); null when none.
    // Of a message read in place, it names the entry in the block (only to be compared
    // with null).
    Field* FindField(XFieldName name, int32 type) const;
    // Walks the fields in list order (newest first): name, type, count of field i.
    bool FieldInfo(int32 i, const char** name, int32* nameLength, int32* type, int32* count) const;

    // --- flattening ---
    // 0, or -1 when buffer is null or capacity is below the flattened size.
    int32 Flatten(void* buffer, uint32 capacity) const;
    // Replaces header and fields with those of the length bytes at buffer. Every size is
    // checked against the buffer; a malformed buffer answers -1 and leaves the header
    // fields read and no fields. A null buffer or one shorter than the header answers -1
    // and leaves the message alone.
    int32 Unflatten(const void* buffer, size_t length);
    // The same; *outOfMemory (when given) tells whether the -1 came from memory running
    // out for a field rather than from the buffer.
    int32 Unflatten(const void* buffer, size_t length, bool* outOfMemory);
    // Reads the length bytes at buffer as Unflatten does, in place where it can: when they
    // are a well-formed message whose entries are as this message would flatten them, the
    // message keeps buffer and reads its fields from it until it is changed (then it
    // takes fields of its own), and hands it to release once it is cleared, copied or read
    // into, or destroyed (answers true). Otherwise it
    // reads them into storage of its own as Unflatten does (*result, *outOfMemory) and
    // answers false: buffer stays the caller's.
    bool UnflattenInPlace(const void* buffer, size_t length, void (*release)(const void* buffer), int32* result,
                          bool* outOfMemory);
    // A message made at room (sizeof(XMessage) bytes, suitably aligned) that reads in place
    // the length bytes at buffer, a message's own flattening, whole (as WritePortFlattened
    // marks them: its entries are taken as well formed without a look at each), and hands
    // buffer to release when it is done with it (none for a null release: the bytes go with
    // the message's room); null, with nothing made, when the bytes do not say they are whole.
    static XMessage* MakeInPlace(void* room, const void* buffer, size_t length, void (*release)(const void* buffer));
    // A message made from the length bytes of a port block at data, as a looper reads its
    // port: in the block's room when the block brings one (room, PortReaderRoom: the message
    // then owns the whole block, and deleting it gives the block back to its pool), reading
    // the bytes in place where it can (handing them to release when done with them), or
    // into fields of its own. *kept (when given) tells whether the message keeps the block's
    // bytes, so that the reader must not free them. Bytes that are no well-formed message
    // still make one (with the fields read before the fault). Null when memory runs out:
    // the message is dropped, and *owed names the reply address it owed a reply to (port
    // -1: none), read before the block went.
    static XMessage* FromPortBlock(const void* data, size_t length, void* room, void (*release)(const void* buffer),
                                   bool* kept, XReplyAddress* owed);
    // The reply address that the flattened message at buffer (length bytes) owes a reply to,
    // read from its header: true when it came through a port with a reply wanted.
    static bool OwedReplyAt(const void* buffer, size_t length, XReplyAddress* owed);

    // --- posting and replies ---
    // Flattens the message into port under its what code, addressed to targetToken with
    // the reply address given; flags are put back afterwards, the addressing stays.
    XResult PostToPort(int32 port, int32 targetToken, int32 replyPort, int32 replyToken);
    // The same into a port held by its handle (XPortHandle), without looking it up.
    XResult PostToPort(const std::shared_ptr<XPortRecord>& port, int32 targetToken, int32 replyPort, int32 replyToken);
    // Answers a message that owes a reply; -1 when none is owed.
    int32 SendReply(XMessage* reply, XHandler* replyHandler = nullptr);
    int32 SendReplyCode(int32 what, XHandler* replyHandler = nullptr);

    // Queue link used by XMessageQueue.
    XMessage* fQueueNext = nullptr;

private:
    // The entry (its flattened bytes) of the field of that name, length and type.
    const uint8* FindEntry(const char* name, size_t nameLength, int32 type) const;
    // Fields of its own for a message read in place, so that it can be changed; false when
    // memory runs out (the message is left as it was).
    bool OwnFields();
    // A list of fields copied from the well-formed entries of bytes bytes at entries, the
    // last entry first (as Unflatten reads them). When memory runs out it holds those
    // copied so far; *copied tells the bytes of the entries copied.
    static Field* CopyEntries(const uint8* entries, uint32 bytes, uint32* copied);
    Field* NewField(const char* name, size_t nameLength, int32 type, const void* data, int32 size, bool fixed);
    template <int32 Size>
    int32 AddFixed(XFieldName name, int32 type, const void* data);
    Field* AppendItem(Field* field, const void* data, int32 size);
    void UnlinkField(Field* field);
    static const uint8* ItemAt(const uint8* entry, int32 index, int32* size);
    // Item index of the named field of that type, and its size; null when missing.
    const uint8* FindItem(XFieldName name, int32 type, int32 index, int32* size) const;
    // The same when the item has at least need bytes.
    const uint8* FixedItem(XFieldName name, int32 type, int32 index, int32 need) const;
    void FreeFields();
    // The reply 20000017 of a message that goes away owing one (out of the destructor's way).
    [[gnu::noinline, gnu::cold]] void SendNoReply();
    // Hands the block of a message read in place to its release and frees the fields, leaving
    // the members as they are (FreeFields, the destructor).
    void ReleaseStorage();
    // The header's fields of a flattened message, as read from in: the one reader of the
    // header's words.
    struct Header;
    static Header HeaderAt(const uint8* in);
    // FromPortBlock for bytes that are not a message's own flattening whole, each entry
    // checked, and for running out of memory.
    [[gnu::noinline]] static XMessage* FromCheckedBytes(const void* data, size_t length, void* room,
                                                        void (*release)(const void*), bool* kept, XReplyAddress* owed);
    // Takes the header's fields from a flattened message.
    void ReadHeader(const uint8* in);
    void CopyFieldsFrom(const XMessage& other);
    // Reading the total bytes of a message's own flattening at in, in place (MakeInPlace).
    XMessage(const Header& header, const uint8* in, uint32 total, void (*release)(const void*));
    void WriteFlattened(uint8* out) const;
    static bool FillPortBlock(void* data, void* context);

    // Ordered so that the message fits the reader's room of a port block (kXPortReaderRoom).
    void* fSource = nullptr;
    int32 fTargetToken = -1;
    int32 fReplyToken = -1;
    int32 fReplyPort = -1;
    uint32 fFlags = 0;
    uint32 fFlatSize = kXMessageHeaderSize;
    bool fCopyFailed = false;
    Field* fFields = nullptr;
    // Of a message read in place: the block's bytes (header first), and what takes them back
    // (null when the block goes with the message, made in its room).
    const uint8* fInPlace = nullptr;
    void (*fRelease)(const void*) = nullptr;
    // The block of a message read in place that has fields of its own since: kept, with
    // fRelease, until the fields go.
    const uint8* fBlock = nullptr;
};
