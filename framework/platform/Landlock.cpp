/*
 * Builds a Landlock ruleset through raw system calls and applies it to the calling thread.
 * RaiseWall asks LandlockAbi for the kernel's version, takes from HandledAt the rights that
 * version knows, adds a rule for each usable place, sets no_new_privs and then restricts. The
 * rules must be in the ruleset before it is enforced. A failure of the ruleset as a whole ends the
 * call with raised false, while a single bad place is just noted in reason.
 */
#include "platform/Landlock.h"

#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/DriveAccess.h"

// The system's header may predate the kernel: the later rights are defined here.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_CREATE_RULESET_VERSION
#define LANDLOCK_CREATE_RULESET_VERSION (1U << 0)
#endif
#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#endif
#ifndef SYS_landlock_add_rule
#define SYS_landlock_add_rule 445
#endif
#ifndef SYS_landlock_restrict_self
#define SYS_landlock_restrict_self 446
#endif

namespace platform {

namespace {

// Only the filesystem part of the ruleset's attributes: the kernel takes the size given.
struct RulesetAttr {
    uint64_t handledAccessFs;
};

// Packed to match the kernel's own structure: 8 + 4 = 12 bytes, where natural alignment would pad
// it to 16.
struct PathBeneathAttr {
    uint64_t allowedAccess;
    int32_t parentFd;
} __attribute__((packed));

// A handled right is denied unless a rule grants it, so a right dropped from this set would no
// longer be restricted by the wall.
constexpr uint64_t kWriteRights =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM | LANDLOCK_ACCESS_FS_REFER | LANDLOCK_ACCESS_FS_TRUNCATE;
constexpr uint64_t kExecuteRights = LANDLOCK_ACCESS_FS_EXECUTE;
// What a rule on a single file may allow.
constexpr uint64_t kFileRights =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE;

// The rights this ABI knows of those the wall handles.
uint64_t HandledAt(int abi) {
    // ABI 1 loses both later rights, ABI 2 loses TRUNCATE, and 3 or more keeps the full set. The
    // kernel rejects a ruleset that names rights it does not know.
    uint64_t rights = kWriteRights | kExecuteRights;
    if (abi < 2) rights &= ~LANDLOCK_ACCESS_FS_REFER;
    if (abi < 3) rights &= ~LANDLOCK_ACCESS_FS_TRUNCATE;
    return rights;
}

}  // namespace

int LandlockAbi() {
    // With a null attribute, size 0 and the version flag, the call makes no ruleset and returns
    // the ABI number; an error gives -1, which becomes 0.
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
}

// Names come in table order, not bit order, with one space between them; 0 gives an empty string,
// and bits outside the table are skipped.
std::string WallRightNames(uint64_t handled) {
    static const struct {
        uint64_t bit;
        const char* name;
    } kNames[] = {
        {LANDLOCK_ACCESS_FS_EXECUTE, "execute"},
        {LANDLOCK_ACCESS_FS_WRITE_FILE, "write_file"},
        {LANDLOCK_ACCESS_FS_TRUNCATE, "truncate"},
        {LANDLOCK_ACCESS_FS_MAKE_REG, "make_reg"},
        {LANDLOCK_ACCESS_FS_MAKE_DIR, "make_dir"},
        {LANDLOCK_ACCESS_FS_MAKE_SYM, "make_sym"},
        {LANDLOCK_ACCESS_FS_MAKE_SOCK, "make_sock"},
        {LANDLOCK_ACCESS_FS_MAKE_FIFO, "make_fifo"},
        {LANDLOCK_ACCESS_FS_MAKE_CHAR, "make_char"},
        {LANDLOCK_ACCESS_FS_MAKE_BLOCK, "make_block"},
        {LANDLOCK_ACCESS_FS_REMOVE_FILE, "remove_file"},
        {LANDLOCK_ACCESS_FS_REMOVE_DIR, "remove_dir"},
        {LANDLOCK_ACCESS_FS_REFER, "refer"},
    };
    std::string out;
    for (const auto& n : kNames) {
        if (!(handled & n.bit)) continue;
        if (!out.empty()) out += ' ';
        out += n.name;
    }
    return out;
}

WallOutcome RaiseWall(const std::vector<WallPlace>& places, int minAbi) {
    WallOutcome out;
    const auto started = std::chrono::steady_clock::now();
    // Each exit goes through this lambda, so the elapsed time is filled in on failures too.
    auto done = [&] {
        out.microseconds =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
        return out;
    };
    out.abi = LandlockAbi();
    if (out.abi == 0) {
        out.reason = std::string("the kernel has no Landlock (") + std::strerror(errno) + ")";
        return done();
    }
    if (out.abi < minAbi) {
        out.reason =
            "the kernel's Landlock ABI " + std::to_string(out.abi) + " is older than " + std::to_string(minAbi);
        return done();
    }
    out.handled = HandledAt(out.abi);
    RulesetAttr attr{out.handled};
    const OwnedFd ruleset(int(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0U)));
    if (ruleset.fd < 0) {
        out.reason = std::string("the ruleset cannot be made (") + std::strerror(errno) + ")";
        return done();
    }
    for (const WallPlace& place : places) {
        struct stat st {};
        // Sockets, pipes and block devices fail this test, as does a descriptor that is not open.
        if (place.fd < 0 || ::fstat(place.fd, &st) != 0 ||
            !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
            out.reason +=
                (out.reason.empty() ? "" : "; ") + std::string("a place that is no folder or file is left out");
            continue;
        }
        uint64_t allowed = 0;
        if (place.rights & kWallWrite) allowed |= kWriteRights;
        if (place.rights & kWallExecute) allowed |= kExecuteRights;
        // The kernel refuses folder rights in a rule on a file. For a writable file on ABI 1 this
        // mask leaves WRITE_FILE and TRUNCATE, and the next one drops TRUNCATE, which the ruleset
        // does not handle there.
        if (!S_ISDIR(st.st_mode)) allowed &= kFileRights;
        allowed &= out.handled;
        // The kernel also refuses a rule that grants nothing, so a place left without rights is
        // passed over without a note.
        if (!allowed) continue;
        PathBeneathAttr rule{allowed, place.fd};
        if (::syscall(SYS_landlock_add_rule, ruleset.fd, LANDLOCK_RULE_PATH_BENEATH, &rule, 0U) != 0)
            out.reason += (out.reason.empty() ? "" : "; ") + std::string("a place the kernel refused is left out (") +
                          std::strerror(errno) + ")";
    }
    // The flag cannot be cleared again; the returns above come before it and leave the process
    // unchanged.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        out.reason = std::string("no_new_privs cannot be set (") + std::strerror(errno) + ")";
        return done();
    }
    if (::syscall(SYS_landlock_restrict_self, ruleset.fd, 0U) != 0) {
        out.reason = std::string("the kernel refused the wall (") + std::strerror(errno) + ")";
        return done();
    }
    out.raised = true;
    return done();
}

}  // namespace platform
