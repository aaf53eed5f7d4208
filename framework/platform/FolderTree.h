// A folder tree written from one top folder down, never through a link.
//
// Every folder below the top is opened relative to its parent without following links, so
// a link found anywhere below the top (placed there before the work or during it) stops
// the walk instead of leading out of the tree. Names match as Windows paths do, ignoring
// (ASCII) case: an exact match first, else the smallest name that matches ignoring case
// (PrefersCaseMatch, CaseMatch.h);
// a name that does not exist keeps its spelling. Each folder is listed once and its
// listing kept while the folder is unchanged, so resolving many names in one folder does
// not list it again for each name. A new file gets its name only when complete: it is
// written without a name (or, where it replaces a file or the system cannot make nameless
// files, under a temporary name beside its place) and linked or moved into place.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

class DriveAccess;

class FolderTree {
public:
    enum class Kind { Missing, File, Folder, Link, Other };

    // What a path names. When a component before the last is not a folder, kind is that
    // component's and depth its count (1 for the first); otherwise depth is the number of
    // components and kind the last one's.
    struct Found {
        Kind kind = Kind::Missing;
        size_t depth = 0;
        std::string hostName;  // the components walked, in the host's spelling, "/" between them
        uint64 device = 0;     // of an existing last component
        uint64 inode = 0;
    };

    // A new file's bytes, written in the folder of its place without its name.
    class NewFile {
    public:
        NewFile() = default;
        ~NewFile();  // abandons a file that was not committed
        NewFile(const NewFile&) = delete;
        NewFile& operator=(const NewFile&) = delete;

        bool IsOpen() const { return fd_ >= 0; }
        // Appends the bytes; false (with Error()) when they could not all be written.
        bool Write(const void* data, size_t size);
        // Moves the complete file into its place, replacing what is there (a file keeps
        // its permissions; a link is replaced, never followed). False when it could not
        // be moved; the temporary file is removed then.
        bool Commit();
        // Removes the temporary file; what is in the file's place stays as it was.
        void Abandon();
        // The errno of the last failure.
        int Error() const { return error_; }

    private:
        friend class FolderTree;
        FolderTree* tree_ = nullptr;
        std::string folderKey_;
        int folder_ = -1;
        int fd_ = -1;
        std::string temp_;  // the temporary name; empty for a file without a name
        std::string name_;
        bool replacing_ = false;  // the name was taken when the file was started
        int error_ = 0;
    };

    // The top folder need not exist yet.
    explicit FolderTree(std::filesystem::path top);
    // The top folder reached (and made, when it is missing) through the held folders of
    // access, which must outlive the tree: a link on the way to it leads nowhere else.
    FolderTree(std::filesystem::path top, const DriveAccess* access);
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    const std::filesystem::path& Top() const { return top_; }

    // Looks a path below the top up and changes nothing. Its components are names: none
    // empty, ".", "..", or holding "/" or NUL (such a component is found as Other). No
    // components name the top folder itself.
    Found Find(const std::vector<std::string>& parts);

    // Makes the top folder and the folders of the first count components, missing parents
    // included. False when one of them is not a folder (blocker tells which) or cannot be
    // made (errno in error).
    bool MakeFolders(const std::vector<std::string>& parts, size_t count, Found& blocker, int& error);

    // Starts a new file at the path, making its missing folders as MakeFolders does. False
    // (with the file's Error()) when its folder cannot be reached without a link or made, or
    // the new file cannot be made.
    bool CreateFile(const std::vector<std::string>& parts, NewFile& file);

    // Free bytes for an unprivileged writer and the allocation unit of the file system that
    // holds the top folder (or, while it does not exist, its nearest existing parent).
    bool FreeSpace(uint64& freeBytes, uint64& blockBytes) const;

    // How many times a folder was listed (each listing is kept while its folder is unchanged).
    size_t ListingsRead() const { return listingsRead_; }

private:
    struct Listing;
    struct Listings;
    struct OpenFolder {
        int fd;
        std::string key;          // host path below the top ("" for the top, "a/b")
        uint64 parentGeneration;  // the parent's listing when this folder was opened
    };

    bool OpenTop(bool create, int& error);
    bool Enter(const std::vector<std::string>& parts, size_t count, bool create, Found& found, int& error);
    Listing& ListingOf(const OpenFolder& folder);
    // Records a name that this tree put into the folder (or, with kind Missing, took out of
    // it) and that the listing is up to date with the folder's present state.
    void Learn(const std::string& key, int fd, const std::string& name, Kind kind);
    void CloseFrom(size_t depth);
    // Temporary names: ".tmp-<process id>-<n>.part".
    std::string NextTempName();
    // Gives the file a temporary name that is free in its folder.
    bool NameBeside(NewFile& file);

    std::filesystem::path top_;
    const DriveAccess* access_ = nullptr;
    std::vector<OpenFolder> open_;  // the folders from the top to the last one entered
    std::unique_ptr<Listings> listings_;
    size_t listingsRead_ = 0;
    long pid_;
    unsigned tempCount_ = 0;
    bool anonymousFiles_;  // O_TMPFILE and /proc to link its files
};

// The device and inode of the file that the host path names (links followed): two paths
// name one file when these match. False when it cannot be queried.
bool FileIdentity(const std::filesystem::path& path, uint64& device, uint64& inode);

}  // namespace platform
