// XResourceManager: the archive "System.rsc", skin folders and the caches.
#include "juce/views/XResourceManager.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/XGlobalObjects.h"
#include "core/XGuiThread.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "models/XSkinPaths.h"
#include "core/XTextFile.h"
#include "juce/base/XRegistryValues.h"
#include "platform/CaseMatch.h"
#include "platform/Paths.h"

// The cached pictures handed out by this class stay its property: callers borrow them until
// FlushCaches.
inline namespace juce_edition {

namespace {

std::string Lower(const char* text) {
    return platform::LoweredCase(text ? text : "");
}

// Brings Windows paths to the "/" separators of the archive's entry names, so the two can be
// compared as plain strings.
std::string Slashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

// Reads at most limit + 1 bytes of the stream into out; false when there were more.
bool ReadCapped(juce::InputStream& in, int64 limit, juce::MemoryBlock& out) {
    // One byte past the limit is asked for, so that a stream of exactly limit bytes passes while a
    // longer one is caught without being read to its end: with a limit of 1048576, a longer stream
    // yields 1048577 bytes and the answer false.
    in.readIntoMemoryBlock(out, static_cast<ssize_t>(limit + 1));
    return static_cast<int64>(out.getSize()) <= limit;
}

// Why a file of the skins cannot be read, as the system says it.
std::string ReadFailure(const char* windowsPath) {
    const std::filesystem::path host = platform::ToHostPath(windowsPath ? windowsPath : "");
    if (::access(host.c_str(), R_OK) != 0) return std::strerror(errno);
    std::error_code error;
    if (std::filesystem::is_directory(host, error)) return "it is a folder";
    // Reached by elimination, so the answer makes sense only after a read of this path has failed.
    return "it is empty";
}

}  // namespace

XResourceManager::XResourceManager() = default;

XResourceManager::~XResourceManager() {
    FlushCaches();
}

XResourceManager& XResourceManager::Global() {
    X_CHECK_GUI_THREAD("the resource manager");
    static XResourceManager* manager = NewGlobalObject<XResourceManager>("resource manager");
    return *manager;
}

void XResourceManager::SetApplication(const char* name, const char* systemFolder) {
    applicationName_ = name ? name : "";
    configuredFolder_ = systemFolder ? systemFolder : "";
    // An empty systemFolder_ makes SystemFolder work it out again from the new setting. The open
    // archive belongs to the old folder, so it goes together with its index; until OpenArchive
    // runs again, names are looked for on disk only.
    systemFolder_ = "";
    zip_.reset();
    entries_.clear();
}

const XString& XResourceManager::SystemFolder() {
    // Worked out on first use and kept until SetApplication empties it; a configured folder wins
    // over the process's own.
    if (systemFolder_.IsEmpty()) systemFolder_ = configuredFolder_.IsEmpty() ? GetSystemFolder() : configuredFolder_;
    return systemFolder_;
}

void XResourceManager::OpenArchive() {
    zip_.reset();
    // entries_ holds indices into zip_, so the two are emptied and filled together.
    entries_.clear();
    XRegistryPath prefs("Tarnholt", applicationName_.CStr());
    prefs.AppendSubKey("Prefs");
    // Leaves zip_ null: HasArchive then answers false and FindArchiveEntry returns null without a
    // log line, so lookups go straight to the disk.
    if (prefs.ReadBool("resFromDisk", false)) return;

    XString path = SystemFolder();
    const std::filesystem::path folder = platform::ToHostPath(path.CStr());
    std::error_code error;
    // Listing a folder needs read permission and reaching the files in it needs search permission,
    // hence both bits. A failure is only logged: the archive is still tried below, and the empty
    // one takes its place if it cannot be seen.
    if (!std::filesystem::is_directory(folder, error) || ::access(folder.c_str(), R_OK | X_OK) != 0) {
        // Nothing of the skins can be found: say so once, with the system's reason.
        const std::string why = std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error)
                                    ? "it is not a folder"
                                    : ReadFailure(path.CStr());
        LogPrintf("ERROR: The System folder %s cannot be read: %s", path.CStr(), why.c_str());
    }
    path.AddTrailingBackslash();
    path += "System.rsc";
    const std::filesystem::path host = platform::ToHostPath(path.CStr());
    if (std::filesystem::is_regular_file(host, error)) {
        zip_ = std::make_unique<juce::ZipFile>(juce::File(juce::String::fromUTF8(host.c_str())));
    } else {
        // No archive file: an archive without entries, so that every name goes to the disk.
        zip_ = std::make_unique<juce::ZipFile>(new juce::MemoryInputStream(nullptr, 0, false), true);
    }
    for (int i = 0; i < zip_->getNumEntries(); ++i) {
        // emplace keeps the first entry when two names differ only in case: with "A.png" at index
        // 0 and "a.png" at 5, the key "a.png" stays at 0.
        entries_.emplace(Lower(zip_->getEntry(i)->filename.toRawUTF8()), i);
    }
}

int32 XResourceManager::CountArchiveEntries() const {
    return zip_ ? zip_->getNumEntries() : 0;
}

juce::InputStream* XResourceManager::FindArchiveEntry(const char* path) {
    if (!zip_ || zip_->getNumEntries() == 0) return nullptr;
    // Brings absolute and relative paths to the archive's form. With the system folder "C:\Sys",
    // the path "C:\Sys\Skins\A.png" becomes "c:/sys/skins/a.png", loses the folder to give
    // "/skins/a.png" and then the slash, leaving "skins/a.png" as the key to look up.
    const std::string folder = Slashes(Lower(SystemFolder().CStr()));
    std::string name = Slashes(Lower(path));
    if (!folder.empty() && name.compare(0, folder.size(), folder) == 0) name.erase(0, folder.size());
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    const auto it = entries_.find(name);
    if (it != entries_.end()) {
        if (juce::InputStream* stream = zip_->createStreamForEntry(it->second)) return stream;
        LogPrintf("ERROR: Could not read resource file path : %s (a damaged archive entry)", name.c_str());
        // A damaged entry counts as missing, so ReadText and LoadPicture go on to the file on
        // disk.
        return nullptr;
    }
    LogPrintf("ERROR: Could not find resource file path : %s", name.c_str());
    return nullptr;
}

bool XResourceManager::ReadEntryText(const char* path, XString& out) {
    std::unique_ptr<juce::InputStream> stream(FindArchiveEntry(path));
    if (!stream) return false;
    juce::MemoryBlock bytes;
    if (!ReadCapped(*stream, kXMaxResourceText, bytes)) {
        LogPrintf("ERROR: resource text %s is larger than %lld bytes; read as empty", path ? path : "",
                  static_cast<long long>(kXMaxResourceText));
        out = "";
        // True although the text is dropped: the entry exists, so ReadText must not fall back to a
        // file of the same name.
        return true;
    }
    out = "";
    // Refused only for no bytes: the text stays empty.
    (void)out.AppendN(static_cast<const char*>(bytes.getData()), static_cast<uint32>(bytes.getSize()));
    return true;
}

XResult XResourceManager::ReadText(const char* path, XString& out) {
    if (ReadEntryText(path, out)) return kXOk;
    out = "";
    if (!path || !*path) return kXErrFailed;
    std::error_code error;
    // The size is checked first so that a huge file is not brought into memory. If the size cannot
    // be had, the load below goes ahead and its own result tells the caller.
    const auto size = std::filesystem::file_size(platform::ToHostPath(path), error);
    if (!error && static_cast<int64>(size) > kXMaxResourceText) {
        LogPrintf("ERROR: resource text %s is larger than %lld bytes; read as empty", path,
                  static_cast<long long>(kXMaxResourceText));
        return kXErrFailed;
    }
    XTextFile file;
    const XResult r = file.LoadFromFile(path);
    out = file;
    return r;
}

XResult XResourceManager::ReadTableText(const char* path, XString& out) {
    const XResult r = Global().ReadText(path, out);
    // ReadText answers kXOk with an empty text for an oversized archive entry; the emptiness test
    // turns that into a failure.
    return r == kXOk && !out.IsEmpty() ? kXOk : kXErrFailed;
}

void XResourceManager::ReadTextFile(XString& out, const char* path) {
    (void)ReadText(path, out);  // a missing file leaves the text empty
}

juce::Image XResourceManager::DecodeEntry(const char* path) {
    std::unique_ptr<juce::InputStream> stream(FindArchiveEntry(path));
    if (!stream) return {};
    juce::MemoryBlock bytes;
    if (!ReadCapped(*stream, kXMaxPictureBytes, bytes)) {
        LogPrintf("ERROR: picture %s is larger than %lld bytes; not loaded", path ? path : "",
                  static_cast<long long>(kXMaxPictureBytes));
        return {};
    }
    // Counted before decoding, so a failed attempt counts too: a picture broken in the archive and
    // then read from disk adds two.
    ++decodes_;
    std::string why;
    juce::Image image = DecodePicture(bytes.getData(), bytes.getSize(), &why);
    if (!image.isValid())
        LogPrintf("ERROR: Could not decode picture %s in System.rsc: %s; treated as missing", path ? path : "",
                  why.c_str());
    return image;
}

juce::Image XResourceManager::LoadPicture(const char* path) {
    juce::Image image = DecodeEntry(path);
    if (image.isValid()) return image;
    std::error_code error;
    if (!path || !*path || !std::filesystem::is_regular_file(platform::ToHostPath(path), error)) return {};
    ++decodes_;
    return DecodePictureFile(path);
}

XImage* XResourceManager::LoadImage(const char* path) {
    return new XImage(LoadPicture(path));
}

XImage* XResourceManager::LookUpImage(const XString& key, bool slashes) {
    if (key.IsEmpty()) return nullptr;
    // The key carries no skin, so the first skin's valid picture answers for the name from then
    // on. Misses are not stored: the next request searches the skins again.
    const auto cached = images_.find(key.CStr());
    if (cached != images_.end()) return cached->second.get();
    for (int32 i = 0; i < CountSkins(); ++i) {
        XString path;
        SkinFolder(i, path, true);
        path += key;
        // Only the path changes, not the key, so ImageByName and ImageFromDesc share one cache
        // entry per name.
        if (slashes) path.ReplaceChar('\\', '/');
        std::unique_ptr<XImage> image(LoadImage(path.CStr()));
        if (!image->Valid()) continue;
        // Taken before the move, which empties image.
        XImage* found = image.get();
        images_[key.CStr()] = std::move(image);
        return found;
    }
    return nullptr;
}

XImage* XResourceManager::ImageByName(const char* name) {
    if (!name || !*name) return nullptr;
    XString key;
    NormalizeResourceName(name, key);
    return LookUpImage(key, true);
}

XImage* XResourceManager::ImageFromDesc(const XMessage& description, int32 index) {
    XString name;
    XMessage desc;
    // A description with an "imageDesc" message is settled by it alone: when its path is empty the
    // answer is null and "imagename" is not tried.
    if (description.FindMessage("imageDesc", &desc) == kXOk) {
        // "transparent" and "colorKey" have no effect: pictures keep the alpha of their files.
        name = desc.GetString("imagePath");
    } else {
        name = description.GetString("imagename", index);
    }
    if (name.IsEmpty()) return nullptr;
    XString key;
    NormalizeResourceName(name.CStr(), key);
    return LookUpImage(key, false);
}

void XResourceManager::CursorByName(juce::MouseCursor& out, const char* fileName, int32 hotX, int32 hotY) {
    XString path;
    path.Format("%s\\Cursors\\%s", SystemFolder().CStr(), fileName ? fileName : "");
    path.ToLower();
    const auto cached = cursors_.find(path.CStr());
    if (cached != cursors_.end()) {
        out = cached->second;
        return;
    }
    const juce::Image image = LoadPicture(path.CStr());
    if (!image.isValid()) {
        out = juce::MouseCursor(juce::MouseCursor::NormalCursor);
        return;
    }
    juce::MouseCursor cursor(image, hotX, hotY);
    cursors_.emplace(path.CStr(), cursor);
    out = cursor;
}

void XResourceManager::TemplateText(XString& out, const char* name) {
    if (!name || !*name) return;
    XString key;
    NormalizeResourceName(name, key);
    const auto cached = templates_.find(key.CStr());
    if (cached != templates_.end()) {
        out = *cached->second;
        return;
    }
    XString first;
    for (int32 i = 0; i < CountSkins(); ++i) {
        XString path;
        SkinFolder(i, path, false);
        path += key;
        XString text;
        if (ReadText(path.CStr(), text) == kXOk) {
            out = text;
            return;
        }
        // Kept for the log line alone: it names the place looked at first, and is still empty
        // after the loop when there was no skin to try.
        if (i == 0) first = path;
    }
    if (first.IsEmpty())
        LogPrintf("ERROR: Could not find the template %s: no skin is set", key.CStr());
    else
        LogPrintf("ERROR: Could not read the template %s: %s", first.CStr(), ReadFailure(first.CStr()).c_str());
}

void XResourceManager::LoadImageArray(const char* base, unsigned count, XObjectList& out) {
    // The list receives pointers into the image cache, so it must not be used after FlushCaches.
    CollectImageArray(base, count, out, [this](const char* name) -> void* { return ImageByName(name); });
}

void XResourceManager::FlushCaches() {
    templates_.clear();
    images_.clear();
    cursors_.clear();
}

}  // namespace juce_edition
