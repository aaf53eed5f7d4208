// XResourceManager: caches, resource packs and skin folders.
#include "qt/views/XResourceManager.h"

#include <QPixmap>
#include <QString>

#include <cstring>
#include <vector>

#include "core/XDictionary.h"
#include "core/XFile.h"
#include "core/XGuiThread.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "models/XSkinPaths.h"
#include "core/XTextFile.h"
#include "platform/Paths.h"

namespace {

// A template text of exactly the record's bytes.
class XPackedText : public XString {
public:
    XPackedText(const char* data, uint32 size) {
        // A zero-size record may come with null data, so SetBytes is skipped and the text stays
        // empty.
        if (size > 0) SetBytes(data, size);
    }
};

// The dictionary stores untyped pointers, so T must be the type the values were inserted as.
// Between the deletes and MakeEmpty the nodes hold dangling pointers, so no lookup may happen in
// between.
template <class T>
void DeleteValues(XStringDictionary& dict) {
    for (XDictNode* n = dict.FirstNode(); n; n = dict.NextNode(n)) delete static_cast<T*>(XDictionary::NodeValue(n));
    dict.MakeEmpty();
}

// A pixmap from a framework path, mapped into the machine root (names matched without
// regard to case); null when no picture loads from it.
QPixmap* LoadPixmapFile(const XString& path) {
    const std::string host = platform::ToHostPath(path.CStr()).string();
    QPixmap* pixmap = new QPixmap(QString::fromStdString(host));
    if (pixmap->isNull()) {
        delete pixmap;
        return nullptr;
    }
    return pixmap;
}

// A record's size from its size text: the decimal value, -1 for a text that is no integer,
// a negative value or one past any pack.
int64 PackRecordSize(const XString& text) {
    // The -1 makes LoadPack stop reading, because without a usable size the start of the next
    // record is unknown.
    if (!text.IsInteger()) return -1;
    // The value's digits, past a sign and leading zeros: more than nine of them is a value
    // past any pack, whatever the text's length.
    const char* digits = text.CStr();
    const bool negative = *digits == '-';
    if (negative) ++digits;
    while (*digits == '0') ++digits;
    // Counting digits first keeps the sum below from overflowing. "0000000012" drops eight zeros,
    // leaves two digits and gives 12. Nine digits can still exceed kXMaxPackSize, which LoadPack
    // checks itself.
    if (std::strlen(digits) > 9) return -1;
    int64 value = 0;
    for (; *digits; ++digits) value = value * 10 + (*digits - '0');
    // A minus sign matters only for a non-zero value: "-5" gives -1, while "-0" gives 0.
    return negative && value > 0 ? -1 : value;
}

}  // namespace

XResourceManager::XResourceManager() : templates_(new XStringDictionary()), images_(new XStringDictionary()) {}

XResourceManager::~XResourceManager() {
    // The cached objects are reached through the two dictionaries, so they are deleted before the
    // dictionaries are.
    FlushCaches();
    delete templates_;
    delete images_;
}

XResourceManager& XResourceManager::Global() {
    X_CHECK_GUI_THREAD("the resource manager");
    static XResourceManager manager;
    return manager;
}

void XResourceManager::NormalizeName(const char* name, XString& out) {
    NormalizeResourceName(name, out);
}

const XString& XResourceManager::SystemFolder() {
    // An empty text stands for "not read yet", which is how ForgetSystemFolder forces a new read.
    if (systemFolder_.IsEmpty()) systemFolder_ = GetSystemFolder();
    return systemFolder_;
}

int32 XResourceManager::CachedImageCount() const {
    return images_->Count();
}
int32 XResourceManager::CachedTemplateCount() const {
    return templates_->Count();
}

// ---- packs ------------------------------------------------------------------------------------

void XResourceManager::AddPackedTemplate(const char* name, const char* data, int size) {
    XString key;
    NormalizeName(name, key);
    // The first entry under a name wins. A zero size is accepted here, unlike for pictures: the
    // empty text is cached, and FindTemplate then answers with it instead of searching the skin
    // folders.
    if (key.IsEmpty() || size < 0 || (size > 0 && !data) || templates_->Find(key.CStr())) return;
    templates_->Insert(key.CStr(), new XPackedText(data, static_cast<uint32>(size)));
}

void XResourceManager::AddPackedImage(const char* name, const char* data, int size) {
    XString key;
    NormalizeName(name, key);
    if (key.IsEmpty() || size <= 0 || !data || images_->Find(key.CStr())) return;
    QPixmap* pixmap = new QPixmap();
    // A record that does not decode leaves the name uncached, so ImageByName can still find a
    // picture for it in a skin folder.
    if (!pixmap->loadFromData(reinterpret_cast<const uchar*>(data), static_cast<uint>(size)) || pixmap->isNull()) {
        delete pixmap;
        return;
    }
    images_->Insert(key.CStr(), pixmap);
}

void XResourceManager::LoadPack(const char* fileName, bool images) {
    XString path = SystemFolder();
    path.AddTrailingBackslash();
    path += "Resources\\";
    path += fileName;
    XFile file(path.CStr());
    if (file.Open(kXFileRead) != kXOk) return;
    const int64 size = file.Size();
    // The upper limit also keeps the later casts of sizes to uint32 and int free of loss.
    if (size <= 0 || size > kXMaxPackSize) return;
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    // After a short read the whole pack is ignored, since a record could be cut anywhere.
    if (file.Read(buffer.data(), static_cast<uint32>(size)) != static_cast<uint32>(size)) return;
    (void)file.Close();  // read only: nothing to lose

    const char* bytes = buffer.data();
    int64 offset = 0;
    while (offset < size) {
        // The search is bounded by the file's size, so the extra zero byte at the end of the
        // buffer is not taken for the end of a header.
        const void* nul = std::memchr(bytes + offset, 0, static_cast<size_t>(size - offset));
        if (!nul) break;
        // The length excludes the NUL. For a record "a.txt", LF, "5", NUL, "hello" at offset 0 it
        // is 7, the data starts at 8 and the next record at 13.
        const int64 headerLength = static_cast<const char*>(nul) - (bytes + offset);
        const XString header(bytes + offset);  // ends at the NUL
        uint32 cursor = 0;
        const XString name = header.ReadLine(cursor);
        const XString sizeText = header.ReadLine(cursor);
        const int64 dataSize = PackRecordSize(sizeText);
        if (dataSize < 0 || dataSize > kXMaxPackSize) break;
        const int64 dataStart = offset + headerLength + 1;
        // A record whose data runs past the end of the file is dropped, and reading ends there.
        if (dataStart + dataSize > size) break;
        if (images)
            AddPackedImage(name.CStr(), bytes + dataStart, static_cast<int>(dataSize));
        else
            AddPackedTemplate(name.CStr(), bytes + dataStart, static_cast<int>(dataSize));
        // Even a record without data moves the offset past its NUL, so the loop ends.
        offset = dataStart + dataSize;
    }
}

void XResourceManager::LoadResourcePacks() {
    LoadPack("Images.rsc", true);
    LoadPack("templates.rsc", false);
}

// ---- lookups ----------------------------------------------------------------------------------

QPixmap* XResourceManager::LoadFromSkins(const XString& key) {
    // Expects a key that is already normalised, as it is used both as file name and as cache key.
    // A miss is not remembered: asking again for a name no skin has tries every skin folder again.
    for (int32 i = 0; i < CountSkins(); ++i) {
        XString path;
        SkinFolder(i, path, true);
        path += key;
        if (QPixmap* pixmap = LoadPixmapFile(path)) {
            images_->Insert(key.CStr(), pixmap);
            return pixmap;
        }
    }
    return nullptr;
}

// The pointer belongs to the cache and dangles after FlushCaches, so callers must not delete it or
// keep it across a flush.
QPixmap* XResourceManager::ImageByName(const char* name) {
    if (!name || !*name) return nullptr;
    XString key;
    NormalizeName(name, key);
    if (void* cached = images_->Find(key.CStr())) return static_cast<QPixmap*>(cached);
    return LoadFromSkins(key);
}

QPixmap* XResourceManager::ImageFromDesc(const XMessage& attrs, int index) {
    XString name;
    XMessage desc;
    if (attrs.FindMessage("imageDesc", &desc, index) == kXOk) {
        name = desc.GetString("imagePath");
        // The description's transparency is read but not applied to the picture.
        (void)desc.GetBool("transparent");
        XColor key;
        if (desc.FindColor("colorKey", &key) != kXOk) key = XColor(0, 0, 0, 255);
    } else {
        name = attrs.GetString("imagename", index);
    }
    // An "imageDesc" without an "imagePath" ends here too; "imagename" is read just when there is
    // no "imageDesc" at that index.
    if (name.IsEmpty()) return nullptr;
    return ImageByName(name.CStr());
}

void XResourceManager::FindTemplate(XTextFile& out, const char* name) {
    // Returns before out is touched, so for a null or empty name out keeps what it held.
    if (!name || !*name) return;
    XString key;
    NormalizeName(name, key);
    if (void* cached = templates_->Find(key.CStr())) {
        out = *static_cast<XString*>(cached);
        return;
    }
    out = "";
    for (int32 i = 0; i < CountSkins(); ++i) {
        XString path;
        SkinFolder(i, path, false);
        path += key;
        // Each skin gets a fresh text, so a failed load leaves nothing behind in out.
        XTextFile text;
        if (text.LoadFromFile(path.CStr()) == kXOk) {
            out = text;
            return;
        }
    }
}

void XResourceManager::LoadImageArray(const char* base, unsigned count, XObjectList& out) {
    // Each name goes through ImageByName, so pictures found in skin folders are cached on the way.
    // The list gets pointers the manager still owns, and a flush leaves them dangling.
    CollectImageArray(base, count, out, [this](const char* name) -> void* { return ImageByName(name); });
}

void XResourceManager::FlushCaches() {
    // The types must match what was inserted: texts in templates_, pixmaps in images_.
    DeleteValues<XString>(*templates_);
    DeleteValues<QPixmap>(*images_);
}

void FlushResourceCaches() {
    XResourceManager::Global().FlushCaches();
}
