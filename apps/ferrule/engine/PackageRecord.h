// One package of a package list, and the version rule that orders packages: numbers
// (major, minor, build) and a stage (alpha, beta, release candidate, release).
#pragma once

#include <memory>
#include <vector>

#include "core/XString.h"
#include "core/XTypes.h"

// Package flags.
enum : uint32 {
    kPackageFree = 1,
    kPackageForce = 2,
    kPackageInstaller = 4,
    kPackageExtra = 8,
};

class PackageRecord {
public:
    PackageRecord();
    PackageRecord(const char* name, const char* text2, const char* text3, const char* version, const char* script,
                  const char* module, const char* windowTitle, const char* extraLabel, const char* extraScript,
                  uint32 flags);

    // True when the other record's version is newer than this one's.
    bool IsOlderThan(const PackageRecord& other) const;

    XString name;
    XString text2;
    XString text3;
    XString version;
    XString script;
    XString module;
    XString windowTitle;
    XString extraLabel;
    XString extraScript;
    uint32 flags = 0;
};

// The installer's list of package records; it owns them.
class PackageRecordList {
public:
    void Add(std::unique_ptr<PackageRecord> record) { fRecords.push_back(std::move(record)); }
    int32 Count() const { return int32(fRecords.size()); }
    // Null out of range.
    PackageRecord* At(int32 index) const {
        return index >= 0 && index < Count() ? fRecords[size_t(index)].get() : nullptr;
    }
    void MakeEmpty() { fRecords.clear(); }

private:
    std::vector<std::unique_ptr<PackageRecord>> fRecords;
};

// Version stages; release (-1) is the highest (the stage compares as unsigned).
enum : int32 {
    kStageAlpha = 0,
    kStageBeta = 1,
    kStageReleaseCandidate = 2,
    kStageRelease = -1,
};

struct PackageVersion {
    int32 major = 0;
    int32 minor = 0;
    int32 build = 0;
    int32 stage = kStageRelease;
};

// The stage a word names: A... alpha, B... beta, R... with a C release candidate, else release.
int32 VersionStage(const char* token);
PackageVersion ParseVersion(const char* text);
// True when b is newer than a (major, minor, stage, build in that order).
bool IsNewerVersion(const PackageVersion& a, const PackageVersion& b);
