// Random changes to a small tree on drive C: (folders, files and links made, removed,
// renamed within and across folders, exchanged in one step, links to a folder outside the
// machine swapped in), each followed by paths judged and mapped twice: with the folder
// listings the path walks keep, and with every component looked at now. The two must agree.
// Shared by the differential test and its fuzzer; the choices come from a byte source (a
// seeded engine, or the fuzzer's input).
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace pathcache_diff {

namespace fs = std::filesystem;

// The next choice, 0-255.
using Source = std::function<uint8_t()>;

class Tree {
public:
    // top: the host folder of windowsTop ("C:\D"), made here; outside: a folder off the
    // machine, holding a few names of the same pool.
    Tree(fs::path top, std::string windowsTop, fs::path outside)
        : top_(std::move(top)), windowsTop_(std::move(windowsTop)), outside_(std::move(outside)) {
        std::error_code ec;
        fs::create_directories(top_, ec);
        for (const char* name : {"a", "B", "x/y", "l"}) fs::create_directories(outside_ / name, ec);
    }

    // Makes one change; what it did, for a report.
    std::string Change(const Source& next) {
        const std::vector<fs::path> entries = Entries();
        std::vector<fs::path> folders{top_};
        for (const fs::path& e : entries)
            if (IsFolder(e)) folders.push_back(e);
        auto pickEntry = [&]() -> fs::path { return entries.empty() ? fs::path() : entries[next() % entries.size()]; };
        auto pickFolder = [&]() -> const fs::path& { return folders[next() % folders.size()]; };
        std::error_code ec;
        const uint8_t kind = next() % 10;
        switch (kind) {
            case 0: {
                const fs::path p = pickFolder() / Name(next);
                fs::create_directory(p, ec);
                return "mkdir " + p.string();
            }
            case 1: {
                const fs::path p = pickFolder() / Name(next);
                const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd >= 0) ::close(fd);
                return "file " + p.string();
            }
            case 2: {
                const fs::path p = pickEntry();
                if (!p.empty()) fs::remove_all(p, ec);
                return "remove " + p.string();
            }
            case 3: {  // renamed within its folder, or to the same name in another case
                const fs::path p = pickEntry();
                if (p.empty()) return "rename nothing";
                const fs::path to = p.parent_path() / (next() % 2 ? Name(next) : FlipCase(p.filename().string(), next));
                fs::rename(p, to, ec);
                return "rename " + p.string() + " " + to.string();
            }
            case 4: {  // moved to another folder
                const fs::path p = pickEntry();
                if (p.empty()) return "move nothing";
                const fs::path to = pickFolder() / Name(next);
                fs::rename(p, to, ec);
                return "move " + p.string() + " " + to.string();
            }
            case 5: {  // two entries exchanged, in one folder or across folders
                const fs::path a = pickEntry();
                const fs::path b = pickEntry();
                if (a.empty()) return "exchange nothing";
                platform::ExchangePaths(a, b);
                return "exchange " + a.string() + " " + b.string();
            }
            case 6: {
                const fs::path p = pickFolder() / Name(next);
                fs::create_directory_symlink(LinkTarget(next), p, ec);
                return "link " + p.string();
            }
            case 7: {  // a link to outside made beside an entry and exchanged with it
                const fs::path p = pickEntry();
                if (p.empty()) return "swap nothing";
                const fs::path link = p.parent_path() / ("t" + Name(next));
                fs::create_directory_symlink(outside_, link, ec);
                platform::ExchangePaths(link, p);
                return "link swap " + p.string() + " via " + link.string();
            }
            case 8: {  // a link made elsewhere exchanged with an entry of another folder
                const fs::path p = pickEntry();
                if (p.empty()) return "swap nothing";
                const fs::path link = pickFolder() / ("s" + Name(next));
                fs::create_directory_symlink(LinkTarget(next), link, ec);
                platform::ExchangePaths(p, link);
                return "cross link swap " + p.string() + " and " + link.string();
            }
            default: {  // a folder replaced by one of another case holding what it held
                const fs::path p = pickEntry();
                if (p.empty()) return "recase nothing";
                const fs::path to = p.parent_path() / FlipCase(p.filename().string(), next);
                fs::rename(p, to, ec);
                fs::create_directory(p, ec);
                return "recase " + p.string();
            }
        }
    }

    // A change above the drive by another process, with count paths compared while it
    // stands and again once it is undone: the drive's folder (drive, the folder holding the
    // top) renamed and replaced by a link to outside, a link to where it went, or a new
    // folder; or the root's folder of drives renamed and replaced by a new one whose drive
    // folder is a link to outside, or by a link to where it went. Empty when every answer
    // agrees, else the first difference.
    std::string AboveDrive(const fs::path& drive, const Source& next, const platform::MachineFolders& folders,
                           int count) {
        const fs::path drives = drive.parent_path();
        const fs::path driveAway = drive.string() + ".away";
        const fs::path drivesAway = drives.string() + ".away";
        const int form = next() % 5;
        const pid_t child = ::fork();
        if (child < 0) return "fork failed";
        if (child == 0) {
            bool ok = false;
            switch (form) {
                case 0:
                    ok = ::rename(drive.c_str(), driveAway.c_str()) == 0 &&
                         ::symlink(outside_.c_str(), drive.c_str()) == 0;
                    break;
                case 1:
                    ok = ::rename(drive.c_str(), driveAway.c_str()) == 0 &&
                         ::symlink(driveAway.c_str(), drive.c_str()) == 0;
                    break;
                case 2:
                    ok = ::rename(drive.c_str(), driveAway.c_str()) == 0 && ::mkdir(drive.c_str(), 0755) == 0;
                    break;
                case 3:
                    ok = ::rename(drives.c_str(), drivesAway.c_str()) == 0 && ::mkdir(drives.c_str(), 0755) == 0 &&
                         ::symlink(outside_.c_str(), drive.c_str()) == 0;
                    break;
                default:
                    ok = ::rename(drives.c_str(), drivesAway.c_str()) == 0 &&
                         ::symlink(drivesAway.c_str(), drives.c_str()) == 0;
                    break;
            }
            ::_exit(ok ? 0 : 1);
        }
        // The fuzzer's timer interrupts the wait now and then; the change must be whole before
        // paths are compared.
        int status = 0;
        pid_t waited;
        while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {}
        if (waited != child) return "the wait for the change failed";
        const std::string what = "above the drive, form " + std::to_string(form) + ": ";
        std::string difference = Compare(next, folders, count);
        std::error_code ec;
        if (form < 3) {
            fs::remove(drive, ec);
            fs::rename(driveAway, drive, ec);
        } else {
            fs::remove(drive, ec);
            fs::remove(drives, ec);
            fs::rename(drivesAway, drives, ec);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return what + "the change failed";
        if (!difference.empty()) return what + difference;
        difference = Compare(next, folders, count);
        return difference.empty() ? difference : what + "undone: " + difference;
    }

    // Judges and maps count paths below the top both ways; empty when every answer agrees,
    // else the first difference.
    std::string Compare(const Source& next, const platform::MachineFolders& folders, int count) {
        for (int i = 0; i < count; ++i) {
            std::string path = windowsTop_;
            const int depth = 1 + next() % 4;
            for (int d = 0; d < depth; ++d) path += next() % 16 == 0 ? std::string("\\..") : "\\" + Name(next);
            for (const platform::LastLink last : {platform::LastLink::Follow, platform::LastLink::Itself}) {
                const bool kept = platform::IsPathOnMachine(path, folders, last);
                const bool looked = platform::uncached::IsPathOnMachine(path, folders, last);
                if (kept != looked)
                    return "IsPathOnMachine(" + path + (last == platform::LastLink::Follow ? ", follow" : ", itself") +
                           ") kept " + (kept ? "true" : "false") + ", looked " + (looked ? "true" : "false");
            }
            const fs::path kept = platform::ToHostPath(path);
            const fs::path looked = platform::uncached::ToHostPath(path);
            if (kept != looked) return "ToHostPath(" + path + ") kept " + kept.string() + ", looked " + looked.string();
        }
        return {};
    }

    // Everything below the top, links not followed, at most four levels down.
    std::vector<fs::path> Entries() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(top_, fs::directory_options::none, ec), end; !ec && it != end;
             it.increment(ec)) {
            out.push_back(it->path());
            if (it.depth() >= 3) it.disable_recursion_pending();
        }
        return out;
    }

private:
    static bool IsFolder(const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // A name of a small pool, each letter in either case, so that names meet ignoring case.
    static std::string Name(const Source& next) {
        static const char* const kPool[] = {"a", "b", "x", "y", "l", "ab"};
        return FlipCase(kPool[next() % 6], next);
    }
    static std::string FlipCase(std::string name, const Source& next) {
        const uint8_t bits = next();
        for (size_t i = 0; i < name.size(); ++i)
            if (bits & (1u << (i % 8))) name[i] = char(name[i] ^ 0x20);
        return name;
    }
    fs::path LinkTarget(const Source& next) const {
        switch (next() % 4) {
            case 0: return outside_;
            case 1: return outside_ / "x";
            case 2: return top_;  // a link that stays on the machine
            default: return "..";
        }
    }

    fs::path top_;
    std::string windowsTop_;
    fs::path outside_;
};

}  // namespace pathcache_diff
