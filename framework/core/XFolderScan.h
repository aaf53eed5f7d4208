// The folder listing that the file browsers and list rows show: XFolderScan holds the
// entries (XFolderEntry, owned) of one folder, or of the drives for the path "Root".
#pragma once

#include "core/XItemList.h"
#include "core/XString.h"
#include "core/XTypes.h"

// One item of a listing.
class XFolderEntry {
public:
    XFolderEntry();
    virtual ~XFolderEntry();

    // The entry's name: as the folder holds it when the listing gave one (a host name may
    // hold a backslash, which the path cannot show), else the last path component; held in
    // the scratch text.
    const char* FileName();
    // The extension of the path, held in the scratch text.
    const char* Extension();
    // A folder entry: the path exists and is a folder; a file entry: XIsExistingFile (the
    // whole path, however long). An entry that keeps its name (one holding a backslash) is
    // looked up by that name in its folder, not by the path, which spells another.
    bool Exists() const;

    XString fScratch;
    XString fPath;   // full path, backslashes
    XString fName;   // the name as the folder holds it; empty when the path's last component is it
    XString fText3;  // further texts for the users of the entry
    XString fText4;
    int32 fFolder;     // 1 for a folder or drive, 0 for a file
    int32 fDriveType;  // drives of the root listing: 5 removable, 1 fixed, 2 remote, 3 CD-ROM, 0 other
};

class XFolderScan {
public:
    XFolderScan();
    // Takes the path and lists it. withDates (here and below) fills the third and fourth
    // texts with the creation and modification dates where the edition's listing gives them.
    XFolderScan(const char* path, bool keepFolders, const char* filter, bool withDates = false);
    virtual ~XFolderScan();
    XFolderScan(const XFolderScan&) = delete;
    XFolderScan& operator=(const XFolderScan&) = delete;

    // Takes the new path, discards the current entries, lists.
    XResult ScanPath(const char* path, bool keepFolders, const char* filter, bool withDates = false);
    // Discards the current entries and lists the stored path again.
    XResult Refresh(bool keepFolders, const char* filter, bool withDates = false);
    // When the stored path's parent (XString::RemoveLastComponent) differs from it: lists
    // the parent, folders and every file, without dates, and answers true; else false.
    bool GoUp();
    // Deletes every entry.
    void Clear() { DiscardEntries(); }
    // Appends the entries of path: "Root" lists the drives; otherwise folders and files,
    // sorted by name ignoring case, without "." and ".." and hidden items. With a filter
    // other than "" and "*", files (and folders unless keepFolders) are kept only when
    // their extension equals the filter exactly. 0, or kXErrFailed when the folder cannot
    // be read. An edition with a listing of its own (XCoreEdition) lists by its rules.
    XResult List(const char* path, bool keepFolders, const char* filter, bool withDates = false);
    int32 CountEntries() const;
    // Copies the entry's texts and numbers; kXErrFailed for an index out of range.
    XResult GetEntry(XFolderEntry& out, int32 index) const;
    // The entry itself (owned by the scan); null out of range.
    XFolderEntry* EntryAt(int32 index) const;
    const XString& Path() const { return fPath; }

private:
    void DiscardEntries();
    // The core's own listing (List without an edition's).
    XResult ListOwn(const char* path, bool keepFolders, const char* filter);

    XString fPath;
    XItemList fEntries;
};
