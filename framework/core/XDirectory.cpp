/*
 * Resolves backslash paths through nested folders, one component per level. XDirectory lower-cases
 * a path once on entry and hands it to the root folder; the folder methods compare names exactly
 * as given, so a direct caller must pass lower case. Each level splits off the first name, finds
 * it in its own dictionary and recurses into that folder with the rest. The dictionaries hold
 * plain entry pointers, so the folder code deletes entries itself, while the objects in the leaves
 * stay with their callers.
 */
#include "core/XDirectory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/CaseMatch.h"

namespace {

char* CopyName(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    char* copy = new char[n + 1];
    if (n) std::memcpy(copy, name, n);
    copy[n] = '\0';
    return copy;
}

// Splits a path at its first backslash: name before it, rest after it (empty without one).
void SplitFirst(const char* path, std::string& name, const char*& rest) {
    // For "gui\main\ok" name becomes "gui" and rest points at "main\ok" inside path, so path must
    // outlive rest. Without a backslash rest points at the terminator, which lets callers test
    // *rest without a null check.
    const char* slash = std::strchr(path, '\\');
    if (slash) {
        name.assign(path, static_cast<size_t>(slash - path));
        rest = slash + 1;
    } else {
        name.assign(path);
        rest = path + std::strlen(path);
    }
}

// The entry of folder named by the path's first component (name), the rest of the path
// after it (rest); null for a null path or an absent entry.
XDirectoryEntry* FirstEntry(const XDirectoryNode& folder, const char* path, std::string& name, const char*& rest) {
    if (!path) return nullptr;
    SplitFirst(path, name, rest);
    return folder.Entry(name.c_str());
}

// A path in the lower case the directory keeps its names in.
std::string LowerPath(const char* path) {
    return platform::LoweredCase(path);
}

// Stores a new entry under its name; null (the entry deleted) when it cannot be stored.
template <typename Entry>
Entry* StoreEntry(XStringDictionary& entries, Entry* entry) {
    // The dictionary takes its own copy of the key, so the entry's name and the key have separate
    // lifetimes.
    if (entries.Insert(entry->Name(), entry)) return entry;
    delete entry;
    return nullptr;
}

}  // namespace

XDirectoryEntry::XDirectoryEntry(const char* name) : fName(CopyName(name)) {}

XDirectoryEntry::~XDirectoryEntry() {
    delete[] fName;
}

XDirectoryNode::XDirectoryNode(const char* name) : XDirectoryEntry(name) {}

XDirectoryNode::~XDirectoryNode() {
    // Deleting an entry leaves its dictionary node intact, so NextNode can still step on from it;
    // the nodes go afterwards in MakeEmpty. A subfolder empties itself the same way through the
    // virtual destructor.
    for (XDictNode* n = fEntries.FirstNode(); n; n = fEntries.NextNode(n)) delete EntryOf(n);
    fEntries.MakeEmpty();
}

XResult XDirectoryNode::AddLeaf(void* object, const char* name) {
    // The dictionary's Insert would replace the value of a present key and lose the old entry,
    // hence the lookup first.
    if (!name || fEntries.Find(name)) return kXErrFailed;
    return StoreEntry(fEntries, new XDirectoryLeaf(object, name)) ? kXOk : kXErrFailed;
}

XDirectoryNode* XDirectoryNode::AddFolder(const char* name) {
    if (!name || fEntries.Find(name)) return nullptr;
    return StoreEntry(fEntries, new XDirectoryNode(name));
}

XDirectoryEntry* XDirectoryNode::Entry(const char* name) const {
    return name ? static_cast<XDirectoryEntry*>(fEntries.Find(name)) : nullptr;
}

bool XDirectoryNode::RemoveEntry(const char* name) {
    XDirectoryEntry* entry = Entry(name);
    if (!entry) return false;
    fEntries.Remove(name);
    // Deleted last, so name may even be the entry's own Name().
    delete entry;
    return true;
}

XDirectoryEntry* XDirectoryNode::Lookup(const char* path) const {
    std::string name;
    const char* rest = nullptr;
    XDirectoryEntry* entry = FirstEntry(*this, path, name, rest);
    if (!entry) return nullptr;
    if (!entry->IsLeaf() && *rest) return entry->AsFolder()->Lookup(rest);
    return entry;
}

XResult XDirectoryNode::Insert(void* object, const char* path) {
    if (!path) return kXErrFailed;
    std::string name;
    const char* rest = nullptr;
    SplitFirst(path, name, rest);
    if (!*rest) return AddLeaf(object, name.c_str());
    XDirectoryEntry* entry = Entry(name.c_str());
    XDirectoryNode* folder = nullptr;
    if (!entry)
        folder = AddFolder(name.c_str());
    else if (!entry->IsLeaf())
        folder = entry->AsFolder();
    if (!folder) return kXErrFailed;  // a leaf in the middle of the path
    return folder->Insert(object, rest);
}

void* XDirectoryNode::RemoveLeaf(const char* path) {
    std::string name;
    const char* rest = nullptr;
    XDirectoryEntry* entry = FirstEntry(*this, path, name, rest);
    if (!entry) return nullptr;
    if (!*rest) {
        if (!entry->IsLeaf()) return nullptr;
        // Read before RemoveEntry deletes the leaf that holds it.
        void* object = entry->Object();
        RemoveEntry(name.c_str());
        return object;
    }
    if (entry->IsLeaf()) return nullptr;
    XDirectoryNode* folder = entry->AsFolder();
    XDirectoryEntry* below = folder->Lookup(rest);
    // Lookup also answers a leaf met midway through the path; the recursive call then returns null
    // at that leaf and removes nothing.
    if (!below || !below->IsLeaf()) return nullptr;
    void* object = folder->RemoveLeaf(rest);
    // Runs as the recursion unwinds: if "gui\main\ok" was the sole entry, "main" goes first, then
    // "gui". The root stays.
    if (folder->CountEntries() == 0) RemoveEntry(name.c_str());
    return object;
}

XDirectory::XDirectory() : fRoot("") {}

XDirectory::~XDirectory() = default;

XDirectoryEntry* XDirectory::Find(const char* path) const {
    return path ? fRoot.Lookup(LowerPath(path).c_str()) : nullptr;
}

XResult XDirectory::Register(void* object, const char* format, ...) {
    if (!format) return kXErrFailed;
    char path[kMaxPath + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(path, sizeof(path), format, args);
    va_end(args);
    const std::string lower = LowerPath(path);
    // A folder at this path or a leaf on the way to it also counts as taken: with a leaf "gui",
    // "gui\x" is refused.
    if (fRoot.Lookup(lower.c_str())) return kXErrFailed;
    return fRoot.Insert(object, lower.c_str()) == kXOk ? kXOk : kXErrFailed;
}

void* XDirectory::Remove(const char* path) {
    return path ? fRoot.RemoveLeaf(LowerPath(path).c_str()) : nullptr;
}
