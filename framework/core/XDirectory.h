// XDirectory: a tree of named folders whose leaves hold object pointers, addressed by
// backslash paths such as "gui\LockWindow". Every path is lower-cased before it reaches the
// tree; names within a folder are ordered by their bytes. Leaves never own their objects.
//
// Lookup: the path is split at its first "\" into a name and the rest. When the entry of
// that name is a folder and the rest is not empty, the rest is looked up below it;
// otherwise the entry itself is the answer (a leaf even when further components follow).
#pragma once

#include "core/XDictionary.h"
#include "core/XTypes.h"

class XDirectoryNode;

// An entry of a folder: a folder or a leaf.
class XDirectoryEntry {
public:
    explicit XDirectoryEntry(const char* name);
    virtual ~XDirectoryEntry();
    XDirectoryEntry(const XDirectoryEntry&) = delete;
    XDirectoryEntry& operator=(const XDirectoryEntry&) = delete;

    virtual bool IsLeaf() const = 0;
    const char* Name() const { return fName; }

    // The leaf's object; null for a folder.
    virtual void* Object() const { return nullptr; }
    // This entry as a folder; null for a leaf.
    virtual XDirectoryNode* AsFolder() { return nullptr; }

private:
    char* fName;
};

// A leaf: a name and an object pointer (not owned).
class XDirectoryLeaf : public XDirectoryEntry {
public:
    XDirectoryLeaf(void* object, const char* name) : XDirectoryEntry(name), fObject(object) {}

    bool IsLeaf() const override { return true; }
    void* Object() const override { return fObject; }

private:
    void* fObject;
};

// A folder: its name and its entries by name (byte order). Destroying a folder frees its
// entries; leaves never delete their objects.
class XDirectoryNode : public XDirectoryEntry {
public:
    explicit XDirectoryNode(const char* name);
    ~XDirectoryNode() override;

    bool IsLeaf() const override { return false; }
    XDirectoryNode* AsFolder() override { return this; }

    // kXErrFailed when the folder already has an entry of that name; else a new leaf, 0.
    XResult AddLeaf(void* object, const char* name);
    // Null when the folder already has an entry of that name; else a new empty folder.
    XDirectoryNode* AddFolder(const char* name);
    // The entry of that name directly in this folder, or null.
    XDirectoryEntry* Entry(const char* name) const;
    // Removes and deletes the entry of that name; false when absent.
    bool RemoveEntry(const char* name);
    int32 CountEntries() const { return fEntries.Count(); }

    // In-order iteration over the entries (ascending names).
    XDictNode* FirstEntryNode() const { return fEntries.FirstNode(); }
    XDictNode* NextEntryNode(XDictNode* node) const { return fEntries.NextNode(node); }
    static XDirectoryEntry* EntryOf(const XDictNode* node) {
        return static_cast<XDirectoryEntry*>(XDictionary::NodeValue(node));
    }

    // Lookup and insertion of a (lower-cased) path below this folder (see the header note).
    XDirectoryEntry* Lookup(const char* path) const;
    XResult Insert(void* object, const char* path);
    // Removes the leaf that the path names exactly and answers its object (null when the
    // path does not name a leaf); folders left without entries on the way are removed.
    void* RemoveLeaf(const char* path);

private:
    XStringDictionary fEntries;
};

class XDirectory {
public:
    XDirectory();
    ~XDirectory();
    XDirectory(const XDirectory&) = delete;
    XDirectory& operator=(const XDirectory&) = delete;

    // Lower-cases the path and looks it up from the root; null when nothing is found.
    XDirectoryEntry* Find(const char* path) const;
    // Formats the path (at most 1023 characters), lower-cases it; kXErrFailed when Find
    // finds anything for it or the insertion fails, else inserts the object and answers 0.
    XResult Register(void* object, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Lower-cases the path and removes the leaf it names (see XDirectoryNode::RemoveLeaf).
    void* Remove(const char* path);

    XDirectoryNode& Root() { return fRoot; }
    const XDirectoryNode& Root() const { return fRoot; }

    static constexpr int32 kMaxPath = 1023;

private:
    XDirectoryNode fRoot;
};
