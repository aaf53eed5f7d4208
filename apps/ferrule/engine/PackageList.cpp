/*
 * Turns package-list text into PackageRecord objects and compares a package's version with the one
 * in the installation record. The file and memory readers both feed one token stream to
 * ParseTokens, which looks for a starting key and lets ParseEntry read the parts after it in a
 * fixed order. The two readers that need only the first entry's head skip to its key and reuse the
 * same small helpers. Tokens are consumed as they are read, so optional parts are handled by
 * looking ahead and pushing back what does not belong.
 */
#include "engine/PackageList.h"

#include <memory>
#include <string>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "engine/InstallerPaths.h"
#include "juce/base/XFileOps.h"
#include "engine/ScriptTables.h"
#include "engine/ScriptTokens.h"
#include "juce/base/XRegistryValues.h"
#include "platform/Registry.h"

namespace {

// These keys start an entry. ParseEntry relies on this test having passed, since it treats a key
// that is neither FORCE_PACKAGE nor INSTALLER as a plain PACKAGE.
bool IsPackageKey(const XToken& t) {
    return t.kind == kXTokProperty &&
           (t.keywordId == kKeyPackage || t.keywordId == kKeyForcePackage || t.keywordId == kKeyInstaller);
}

// Reads "=" and a non-empty quoted string.
bool RequireEqualsValue(ScriptTokens& tokens, XString& out) {
    if (!tokens.Expect('=')) return false;
    out = tokens.StringValue();
    return !out.IsEmpty();
}

// Reads a non-empty quoted string and the ";" after it.
bool RequireTextAndSeparator(ScriptTokens& tokens, XString& out) {
    out = tokens.StringValue();
    return !out.IsEmpty() && tokens.Expect(';');
}

// The entry after its starting key; false when it is malformed.
bool ParseEntry(ScriptTokens& tokens, int32 key, const char* fileName, bool single, PackageRecordList& list) {
    // A plain PACKAGE starts with no flags; FREE and EXTRA_INSTALL may add theirs further down.
    uint32 flags = 0;
    if (key == kKeyForcePackage)
        flags = kPackageForce;
    else if (key == kKeyInstaller)
        flags = kPackageInstaller;
    XString name, text2, text3, version, script, module, title, extraLabel, extraScript;

    if (!RequireEqualsValue(tokens, name) || !tokens.Expect(';')) return false;
    if (!RequireTextAndSeparator(tokens, text2) || !RequireTextAndSeparator(tokens, text3) ||
        !RequireTextAndSeparator(tokens, version))
        return false;

    if (!tokens.ExpectProperty(kKeyScriptFile) || !tokens.Expect('=')) return false;
    script = tokens.StringValue();
    // Only single mode accepts an empty script, which then means the parsed file itself:
    // "tools.pkg" with SCRIPT_FILE = "" gets the script "tools.pkg". A list with many entries has
    // no such file to fall back on, so there the entry is malformed.
    if (script.IsEmpty()) {
        if (!single) return false;
        script = fileName;
    }

    if (!tokens.Expect(';') || !tokens.ExpectProperty(kKeyFree) || !tokens.Expect('=')) return false;
    const XToken free = tokens.Next();
    if (free.kind != kXTokBool) return false;
    if (free.boolValue) flags |= kPackageFree;

    if (!tokens.Expect(';') || !tokens.ExpectProperty(kKeyAppQuit) || !tokens.Expect('=')) return false;
    // The module may be empty, unlike the texts before it. WINDOWQUIT is then not looked for, and
    // the title stays empty.
    module = tokens.StringValue();

    if (!module.IsEmpty()) {
        const XToken first = tokens.Next();
        // Two tokens are needed to decide, because a ";" may lead to WINDOWQUIT, to EXTRA_INSTALL
        // or to something outside the entry. The second is read only after a ";".
        const XToken second = first.kind == ';' ? tokens.Next() : XToken();
        if (first.kind == ';' && second.kind == kXTokProperty && second.keywordId == kKeyWindowQuit) {
            if (!tokens.Expect('=')) return false;
            title = tokens.StringValue();
        } else {
            // Neither token belongs to this part: both are read again.
            if (second.kind != kXTokNone) tokens.PushBack(second);
            // The first token goes back last so that it is read first again: the EXTRA_INSTALL
            // check below needs to see the ";" before the key.
            tokens.PushBack(first);
        }
    }

    // Only INSTALLER entries take the extra action. After another kind of entry these tokens stay
    // unread here, and ParseTokens passes over them as text between entries.
    if (key == kKeyInstaller) {
        const XToken t = tokens.Next();
        if (t.kind == ';') {
            const XToken u = tokens.Next();
            if (u.kind == kXTokProperty && u.keywordId == kKeyExtraInstall) {
                if (!tokens.Expect('=')) return false;
                extraLabel = tokens.StringValue();
                if (!tokens.Expect(';') || !tokens.ExpectProperty(kKeyExtraScriptFile) || !tokens.Expect('='))
                    return false;
                extraScript = tokens.StringValue();
                flags |= kPackageExtra;
            } else {
                // This token may be the key that starts the next entry, so it must be read again.
                // The ";" before it can be dropped, since ParseTokens would skip it anyway.
                tokens.PushBack(u);
            }
        } else {
            tokens.PushBack(t);
        }
    }

    // The record is added only once every part has been read, so a malformed entry leaves no
    // half-filled record in the list.
    list.Add(std::make_unique<PackageRecord>(name.CStr(), text2.CStr(), text3.CStr(), version.CStr(), script.CStr(),
                                             module.CStr(), title.CStr(), extraLabel.CStr(), extraScript.CStr(),
                                             flags));
    return true;
}

// Reads entries until the text ends, one fails or, in single mode, one is done. A text without a
// starting key is no failure: the answer is true and the list is unchanged.
bool ParseTokens(ScriptTokens& tokens, const char* fileName, PackageRecordList& list, bool single) {
    for (XToken t = tokens.Next(); t.kind != kXTokEnd; t = tokens.Next()) {
        if (!IsPackageKey(t)) continue;
        if (!ParseEntry(tokens, t.keywordId, fileName, single, list)) return false;
        if (single) return true;
    }
    return true;
}

// Skips to the first package key; false when there is none.
bool FindFirstPackageKey(ScriptTokens& tokens) {
    // The key itself is consumed, so the caller continues at the "=" after it.
    for (XToken t = tokens.Next(); t.kind != kXTokEnd; t = tokens.Next()) {
        if (IsPackageKey(t)) return true;
    }
    return false;
}

}  // namespace

bool ParsePackageFile(const char* path, PackageRecordList& list, bool single) {
    ScriptTokens tokens(nullptr);
    if (tokens.LoadFile(path) != kXOk) return false;
    const XString fileName = ferrule::LastComponent(path);
    return ParseTokens(tokens, fileName.CStr(), list, single);
}

bool ParsePackageText(const char* text, uint32 length, const char* fileName, PackageRecordList& list, bool single) {
    ScriptTokens tokens(nullptr);
    tokens.SetText(text, length);
    return ParseTokens(tokens, fileName ? fileName : "", list, single);
}

void ScanPackageFiles(const char* folder, PackageRecordList& list) {
    XString names;
    (void)XListFilesAsText(folder, names, "pkg");  // answers 0: an unreadable folder lists nothing
    uint32 cursor = 0;
    while (cursor < names.Length()) {
        const XString name = names.ReadLine(cursor);
        // An empty line is passed over; otherwise the path would be that of a file called just
        // ".pkg".
        if (name.IsEmpty()) continue;
        XString path = ferrule::JoinPath(XString(folder ? folder : ""), name.CStr());
        path += ".pkg";
        // The result is ignored on purpose of the scan: a file that fails in single mode has added
        // no record, and the remaining files are still read.
        if (XFileExists(path.CStr())) ParsePackageFile(path.CStr(), list, true);
    }
}

XString FirstPackageName(const char* path) {
    ScriptTokens tokens(nullptr);
    if (tokens.LoadFile(path) != kXOk || !FindFirstPackageKey(tokens)) return XString();
    XString name;
    if (!RequireEqualsValue(tokens, name)) return XString();
    return name;
}

// The out parameters are filled as far as the reading gets. The name may already be set when the
// answer is 0, packageVersion is set only after all four strings were read, and installedVersion
// is left alone when no installed version is found.
int32 ParsePackageVer(const char* path, XString& name, XString& packageVersion, XString& installedVersion) {
    ScriptTokens tokens(nullptr);
    if (tokens.LoadFile(path) != kXOk || !FindFirstPackageKey(tokens)) return 0;
    XString text2, text3, version;
    if (!RequireEqualsValue(tokens, name) || !tokens.Expect(';')) return 0;
    if (!RequireTextAndSeparator(tokens, text2) || !RequireTextAndSeparator(tokens, text3) ||
        !RequireTextAndSeparator(tokens, version))
        return 0;
    packageVersion = version;

    // An entry with an empty value reads the same as no entry, so both count as not installed.
    const XString installed = ReadRegistryString(kInstallationRecordKey, name.CStr(), "");
    if (installed.IsEmpty()) {
        LogPrintf("Couldn't find existing version of %s", name.CStr());
        return 2;
    }
    LogPrintf("Existing %s version found: %s", name.CStr(), installed.CStr());
    installedVersion = installed;
    // Versions are compared as parsed, not as text: installed "1.2" and package "1.2.0" both give
    // 1, 2, 0 and release, so the package is not newer and the answer is 1.
    if (!IsNewerVersion(ParseVersion(installed.CStr()), ParseVersion(version.CStr()))) {
        LogPrintf("Existing %s version %s is newer or the same as package version %s", name.CStr(), installed.CStr(),
                  version.CStr());
        return 1;
    }
    LogPrintf("Existing %s version %s is older than package version %s", name.CStr(), installed.CStr(), version.CStr());
    return 2;
}

XResult WritePackageRecordEntry(const char* name, const char* version) {
    return CreateRegKeyVal(kInstallationRecordKey, 1, name, version);
}

XString RecordFailureText() {
    const std::string why = platform::RegFailureText();
    return why.empty() ? XString() : XString((" (" + why + ")").c_str());
}
