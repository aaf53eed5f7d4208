/*
 * Decides whether a copy, move, rename or new folder may go ahead, and carries out the copies and
 * moves. XPlanCopyItems looks at a whole set first and writes nothing: it answers with a refusal
 * text or with the news that files would be overwritten. XItemsCopier then takes the items one by
 * one and checks the disk again, as it may have changed since the plan. Names are matched with
 * ASCII letter case folded, although the host folder may hold several spellings side by side.
 * Refusals are templates whose %1 and %2 are left for the caller to fill.
 */
#include "models/XFileRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/CaseMatch.h"
#include "platform/Paths.h"
#include "core/XFileUtils.h"
#include "models/XListingRules.h"

const char* const kXOverwriteCaption = "Overwrite?";
const char* const kXOverwriteQuestion = "A file named \"%1\" already exists in the location %2 Overwrite the file?";
const char* const kXOverwriteAllCaption = "Overwrite All?";
const char* const kXOverwriteAllQuestion =
    "At least one of the files being copied has the same name as an existing file. Overwrite all files necessary?";
const char* const kXUnknownItemsCopyRefusal = "Cannot copy these items because an unknown error occured.";
const char* const kXRenameFailed = "Could not rename this item.";
const char* const kXOpenRefusal = "Cannot open \"%1\" because its name contains a backslash.";
const char* const kXFolderExists = "A folder named \"%1\" already exists. Please enter a different name.";
const char* const kXNewFolderExists = "A folder with the name \"%1\" already exists. Please enter a different name.";
const char* const kXCannotCreateFolder = "Cannot create directory. Please try again.";
// Here %2 takes the list made by XCaseTwinsText, not a location as in the overwrite question.
const char* const kXCaseTwinsRefusal =
    "Cannot copy \"%1\" because the destination folder holds several items whose names differ from it only in "
    "letter case: %2.";

namespace fs = std::filesystem;

namespace {

// The whole path is looked at: a long name must not be cut short.
bool IsExistingFile(const XString& path) {
    return XIsExistingFile(path.CStr());
}

// A symbolic link whose target is missing: an entry of its folder all the same, which a copy
// of its name would replace.
bool IsDanglingLink(const XString& path) {
    const fs::path host = platform::ToHostPath(path.CStr());
    std::error_code ec;
    // symlink_status looks at the link itself, while status below follows it: a link that is there
    // with a target that is not makes it dangling. The error code overloads keep a failed lookup
    // from throwing.
    if (!fs::is_symlink(fs::symlink_status(host, ec))) return false;
    return !fs::exists(fs::status(host, ec));
}

// The last component, empty when the path ends with a backslash.
bool HasEmptyName(const XString& path) {
    XString last;
    path.LastPathComponent(last);
    return path.IsEmpty() || path.EndsWith('\\') || last.IsEmpty();
}

// The file or folder a path reaches on the host: its device and inode.
std::optional<std::pair<uint64, uint64>> Reached(const XString& path) {
    struct stat st;
    // stat follows links, so two spellings, a link and its target, or two hard links of one file
    // give the same pair.
    if (::stat(platform::ToHostPath(path.CStr()).c_str(), &st) != 0) return std::nullopt;
    return std::pair<uint64, uint64>(uint64(st.st_dev), uint64(st.st_ino));
}

// A name as paths match it: ASCII letters folded.
std::string FoldedName(const XString& name) {
    return platform::FoldedCase(name.CStr());
}

// Two items whose names differ only in letter case would land on one target, the second
// replacing what the first just wrote. The refusal for the first such pair, treating the
// earlier item as the one in the way; null when the names are all distinct.
const char* CaseTwinRefusal(const std::vector<XCopySource>& items, XString& twin) {
    std::unordered_map<std::string, size_t> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        // emplace keeps the first entry for a folded name, so `at` leads to the earlier item when
        // the name is already taken. Identical names are caught too, as when items come from
        // different folders.
        const auto [at, added] = seen.emplace(FoldedName(items[i].name), i);
        if (added) continue;
        const bool earlierIsFolder = XIsDirectory(items[at->second].path.CStr());
        const bool laterIsFolder = XIsDirectory(items[i].path.CStr());
        twin = items[i].name;
        // The later item gives the kind being copied, the earlier one the kind in the way: a
        // folder "Kick" followed by a file "kick" yields the text about a file meeting an existing
        // folder.
        if (!laterIsFolder)
            return earlierIsFolder ? "Cannot copy these items because a file \"%1\" being copied has the same name as "
                                     "an existing folder."
                                   : "Cannot copy these items because a file \"%1\" being copied has the same name as "
                                     "another file being copied.";
        return earlierIsFolder
                   ? "Cannot copy these items because a folder \"%1\" being copied has the same name as an existing "
                     "folder."
                   : "Cannot copy these items because a folder \"%1\" being copied has the same name as an existing "
                     "file.";
    }
    return nullptr;
}

// The entries of a folder by their folded names, read once for a whole copy.
class FolderNames {
public:
    // An error ends the reading without throwing. A folder that cannot be opened leaves the map
    // empty, and TwinsOf then finds no twins.
    explicit FolderNames(const XString& folder) {
        std::error_code ec;
        for (fs::directory_iterator it(platform::ToHostPath(folder.CStr()), ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // The host's own spelling is kept beside the folded key, because TwinsOf has to
            // recognise an exact match.
            byFolded_[FoldedName(XString(name.c_str()))].push_back(name);
        }
    }
    // Answers with names when the choice is ambiguous: at least two entries fold to the name and
    // none is spelled exactly like it. With "Kick.wav" and "KICK.wav" in the folder, "kick.wav"
    // returns both, while "Kick.wav" returns none because it has a clear target.
    std::vector<XString> TwinsOf(const XString& name) const {
        const auto found = byFolded_.find(FoldedName(name));
        if (found == byFolded_.end() || found->second.size() < 2) return {};
        std::vector<std::string> names = found->second;
        for (const std::string& entry : names)
            if (entry == name.CStr()) return {};
        // Directory order is unspecified; sorting gives the message a stable order.
        std::sort(names.begin(), names.end());
        std::vector<XString> twins;
        for (const std::string& entry : names) twins.emplace_back(entry.c_str());
        return twins;
    }

private:
    std::unordered_map<std::string, std::vector<std::string>> byFolded_;
};

}  // namespace

// Reads the whole folder on each call. For many names keep one FolderNames, as XPlanCopyItems
// does.
std::vector<XString> XCaseTwinsIn(const XString& folder, const XString& name) {
    return FolderNames(folder).TwinsOf(name);
}

// Two twins come out as "KICK.wav", "Kick.wav", each in quotes; an empty list gives an empty text.
XString XCaseTwinsText(const std::vector<XString>& twins) {
    XString text;
    for (const XString& twin : twins) {
        if (!text.IsEmpty()) text += ", ";
        text += "\"";
        text += twin;
        text += "\"";
    }
    return text;
}

// Paths here are split at backslashes, but a host file system may allow one inside a name. Joined
// to its folder, such a name would read as a folder and an item in it.
bool XIsReachableName(const XString& name) {
    return std::strchr(name.CStr(), '\\') == nullptr;
}

bool XIsSamePlace(const XString& a, const XString& b) {
    return a == b || XIsSamePath(a.CStr(), b.CStr());
}

// Both helpers take the flag the other way round: a copy passes true, a move false.
XResult XCopyOrMoveItem(const XString& source, const XString& dest, bool isMove) {
    if (XIsDirectory(source.CStr())) return XShellCopyItem(source.CStr(), dest.CStr(), !isMove);
    // A link at the target is replaced itself, never the file it names.
    return XReplaceFile(source.CStr(), dest.CStr(), !isMove);
}

// Answers 0 when nothing stands in the way, 1 for a file meeting a folder, 2 for a folder meeting
// a file, 3 for a folder meeting a folder, 4 for a file that would overwrite one of the same name,
// and 5 for a nameless path or a folder going into itself. XOneItemRefusal and XPlanCopyItems
// depend on these numbers.
int32 XCheckCopyTarget(const XString& source, const XString& dest) {
    if (HasEmptyName(source) || HasEmptyName(dest)) return 5;
    const bool sourceIsFile = IsExistingFile(source);
    const bool sourceIsFolder = XIsDirectory(source.CStr());
    // A link that leads nowhere stands in the way as a file does.
    const bool destIsFile = IsExistingFile(dest) || IsDanglingLink(dest);
    const bool destIsFolder = XIsDirectory(dest.CStr());
    if (destIsFile && sourceIsFolder) return 2;
    // A file copied onto itself is no overwrite and ends at 0; CopyItem later skips it.
    if (destIsFile && sourceIsFile && !XIsSamePlace(source, dest)) {
        XString sourceName, destName;
        source.LastPathComponent(sourceName);
        dest.LastPathComponent(destName);
        if (sourceName == destName) return 4;
    }
    if (destIsFolder && sourceIsFile) return 1;
    // A folder copied onto itself stops here with 3, so the containment test below deals with
    // targets that are not yet folders, such as "C:\A\B\A" for the source "C:\A".
    if (destIsFolder && sourceIsFolder) return 3;
    // A folder copied into itself or one of its own folders would never end.
    if (sourceIsFolder && XPathLiesWithin(dest.CStr(), source.CStr())) return 5;
    // A source that does not exist can get here as well; CopyItem notices it and answers kMissing.
    return 0;
}

const char* XOneItemRefusal(int32 code) {
    switch (code) {
        case 1:
            return "A folder named \"%1\" already exists in the location %2. You cannot replace a folder with a file.";
        case 2:
            return "A file named \"%1\" already exists in the location %2. You cannot replace a file with a folder.";
        case 3:
            return "A folder named \"%1\" already exists in the location %2. You cannot replace an existing folder.";
        case 5: return "An unknown error occured while trying to copy \"%1\" to the location %2";
        // 0 and 4 have no refusal: the first is free to go, the second is a matter for the
        // overwrite question.
        default: return nullptr;
    }
}

XItemsCopyPlan XPlanCopyItems(const std::vector<XCopySource>& items, const XString& destFolder) {
    XItemsCopyPlan plan;
    // Clashes among the items themselves come first; checking each against the disk would miss
    // them, since none has been written yet.
    if ((plan.refusal = CaseTwinRefusal(items, plan.name))) return plan;
    const FolderNames destNames(destFolder);
    for (const XCopySource& item : items) {
        // Two or more items of the receiving folder answer to the name: which one a copy would
        // replace is nobody's choice.
        if (const std::vector<XString> twins = destNames.TwinsOf(item.name); !twins.empty()) {
            plan.refusal = kXCaseTwinsRefusal;
            plan.name = item.name;
            plan.detail = XCaseTwinsText(twins);
            return plan;
        }
        const XString dest = XJoinPath(destFolder.CStr(), item.name.CStr());
        // An empty or unreachable name becomes 5 without a look at the disk, because its joined
        // path would not name the intended target.
        const int32 code = item.name.IsEmpty() || !XIsReachableName(item.name) ? 5 : XCheckCopyTarget(item.path, dest);
        switch (code) {
            case 0: continue;
            // The loop goes on after an overwrite, since a later item may still refuse the whole
            // set.
            case 4: plan.overwrites = true; continue;
            case 1:
                plan.refusal =
                    "Cannot copy these items because a file \"%1\" being copied has the same name as an existing "
                    "folder.";
                break;
            case 2:
                plan.refusal =
                    "Cannot copy these items because a folder \"%1\" being copied has the same name as an existing "
                    "file.";
                break;
            case 3:
                plan.refusal =
                    "Cannot copy these items because a folder \"%1\" being copied has the same name as an existing "
                    "folder.";
                break;
            default:
                plan.refusal = kXUnknownItemsCopyRefusal;
                plan.unknown = true;
                break;
        }
        plan.name = item.name;
        // An earlier item with code 4 may have set this flag, so it is cleared along with the
        // refusal.
        plan.overwrites = false;
        return plan;
    }
    return plan;
}

XItemsCopier::Step XItemsCopier::CopyItem(const XCopySource& item) {
    const XString dest = XJoinPath(fDestFolder.CStr(), item.name.CStr());
    // fWritten holds the device and inode of each target this copier has written. A later item
    // whose target reaches one of them, perhaps through another spelling or a link, fails instead
    // of replacing the fresh copy.
    if (const auto at = Reached(dest); at && fWritten.count(*at)) return kFailed;
    XResult result = kXOk;
    if (IsExistingFile(item.path)) {
        // Must come before the replace, which would otherwise be given one file as both source and
        // target.
        if (XIsSamePlace(item.path, dest)) return kSkipped;
        // A link at the target is replaced itself, never the file it names.
        result = XReplaceFile(item.path.CStr(), dest.CStr(), !fIsMove);
    } else if (XIsDirectory(item.path.CStr())) {
        result = XShellCopyItem(item.path.CStr(), dest.CStr(), !fIsMove);
    } else {
        return kMissing;
    }
    if (result != kXOk) return kFailed;
    // Looked up after the copy, because replacing a file can give the target a new inode.
    if (const auto at = Reached(dest)) fWritten.insert(*at);
    return kCopied;
}

XRenameCheck XCheckRename(const XString& folder, const char* newName) {
    XRenameCheck check;
    switch (const int32 code = XValidateFileName(newName)) {
        case 0: break;
        case 1: check.refusal = "The filename cannot be blank. Please enter a valid filename."; return check;
        // The code goes back unworded; XFileErrorText has texts for 2 and 3.
        default: check.fileErrorCode = code; return check;
    }
    // The check does not know which item is being renamed, so that item's present name counts as
    // taken too.
    const XString newPath = XJoinPath(folder.CStr(), newName);
    if (IsExistingFile(newPath))
        check.refusal = "A file named \"%1\" already exists. Please enter a different name.";
    else if (XIsDirectory(newPath.CStr()))
        check.refusal = kXFolderExists;
    return check;
}

// `withName` changes the texts of codes 0 and 1; the others contain no %1. An unknown code gives
// null.
const char* XFileErrorText(int32 code, bool withName) {
    switch (code) {
        case 0: return withName ? "An error occurred reading the file %1." : "An error occurred reading the file.";
        case 1: return withName ? "An error occurred writing the file %1." : "An error occurred writing the file.";
        case 2: return "A filename cannot be longer than 255 characters.";
        case 3: return "A filename cannot contain any of the following characters: \\ / : * ? \" < > |";
        case 4: return "Incorrect file extension.";
        case 5: return "The file cannot be opened because the file format is obsolete.";
        default: return nullptr;
    }
}

// Covers codes 2 and 3 of XValidateFileName. An empty name, code 1, gives null here because
// XCheckFolderName handles it beforehand.
const char* XFolderNameRefusal(int32 check) {
    if (check == 2) return "A folder name cannot be longer than 255 characters. Please enter a shorter filename.";
    if (check == 3)
        return "A folder name cannot contain any of the following characters: \\ / : * ? \" < > |\r\nPlease enter a "
               "valid filename.";
    return nullptr;
}

XFolderNameCheck XCheckFolderName(const char* folder, const char* name, bool (*folderExists)(const char* path)) {
    const int32 check = XValidateFileName(name);
    if (check == 1) return {XFolderNameCheck::kEmpty, nullptr};
    if (const char* refusal = XFolderNameRefusal(check)) return {XFolderNameCheck::kRefused, refusal};
    // The disk is asked last, once the name is known to be well formed. A null `folderExists`
    // skips that question and accepts the name.
    if (!folderExists || !folderExists(XJoinPath(folder, name).CStr())) return {};
    return {XFolderNameCheck::kExists, kXFolderExists};
}
