// XResourceManager: finds every skin picture, layout template, table and cursor by name.
//
// The installer's skin material lives in one zip archive, "System.rsc" in the system
// folder, whose entries are paths relative to that folder with "/" separators, compared in
// lower case ("skins/quellbay/images/btn.png"). Every name is looked for in the archive
// first and then as a file below the system folder. The preference "resFromDisk" (under
// the application's Prefs key) switches the archive off, for working from loose files.
//
// Pictures and cursors are decoded once and cached by their normalised name (lower case,
// ":" read as "\") until FlushCaches. Texts and pictures from outside are capped: a text
// entry or file over kXMaxResourceText bytes and a picture over kXMaxPictureBytes are
// refused with a log line. GUI thread only (Global checks it in debug builds); nothing is
// locked.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include <juce_gui_basics/juce_gui_basics.h>

#include "models/XSkinSearch.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "juce/views/XImage.h"

class XMessage;
class XObjectList;

inline namespace juce_edition {

// Texts (tables, templates) larger than this are not read.
constexpr int64 kXMaxResourceText = 1024 * 1024;

class XResourceManager : public XSkinSearch {
public:
    XResourceManager();
    ~XResourceManager() override;

    // The process's resource manager.
    static XResourceManager& Global();

    // The application's name (for its preference key) and system folder. An empty folder
    // is the process's system folder (GetSystemFolder). Closes an open archive.
    void SetApplication(const char* name, const char* systemFolder);
    const XString& SystemFolder() override;

    // Opens "System.rsc" of the system folder unless "resFromDisk" is set under
    // HKEY_LOCAL_MACHINE "SOFTWARE\Tarnholt\<application>\Prefs"; a missing or unreadable
    // archive has no entries. From now on the colour and font tables are read through
    // ReadText (the colour table's reader is ReadTableText).
    void OpenArchive();
    bool HasArchive() const { return zip_ != nullptr; }
    int32 CountArchiveEntries() const;

    // A stream over the archive entry of that path (the caller deletes it), or null; a
    // miss is logged while the archive has entries.
    juce::InputStream* FindArchiveEntry(const char* path);
    // out = the archive entry's text, else the file's (empty when missing or too large).
    void ReadTextFile(XString& out, const char* path);
    // As ReadTextFile: 0 for an archive entry, else the file read's result.
    XResult ReadText(const char* path, XString& out);
    // The colour table's reader (XTableTextReader): the global manager's ReadText, with
    // kXErrFailed for an empty text.
    static XResult ReadTableText(const char* path, XString& out);
    // A new picture, never null (empty when neither the archive nor the disk has it).
    XImage* LoadImage(const char* path);
    // A cached picture, else the first skin's picture of that name; null when none has it.
    XImage* ImageByName(const char* name);
    // The picture a template names: the message "imageDesc" (its "imagePath"), else the
    // string "imagename" at index.
    XImage* ImageFromDesc(const XMessage& description, int32 index);
    // out = the cursor of the file in the system folder's Cursors folder with that hot
    // spot; the normal arrow when there is none (asked for again next time).
    void CursorByName(juce::MouseCursor& out, const char* fileName, int32 hotX, int32 hotY);
    // out = the first skin's template text of that name; unchanged when no skin has it.
    void TemplateText(XString& out, const char* name);
    // out = for n = 1..count the first of base<n>.png, base<nn>.png, base<n>.bmp found.
    void LoadImageArray(const char* base, unsigned count, XObjectList& out);
    // Deletes every cached picture, cursor and template text.
    void FlushCaches();

    int32 CachedImageCount() const { return int32(images_.size()); }
    int32 CachedCursorCount() const { return int32(cursors_.size()); }
    // Pictures decoded so far (archive entries and files).
    int64 DecodeCount() const { return decodes_; }

private:
    juce::Image DecodeEntry(const char* path);
    juce::Image LoadPicture(const char* path);
    XImage* LookUpImage(const XString& key, bool slashes);
    // The entry's text, capped; false when there is no such entry.
    bool ReadEntryText(const char* path, XString& out);

    std::map<std::string, std::unique_ptr<XString>> templates_;
    std::map<std::string, std::unique_ptr<XImage>> images_;
    std::map<std::string, juce::MouseCursor> cursors_;
    XString applicationName_;
    XString configuredFolder_;
    XString systemFolder_;
    std::unique_ptr<juce::ZipFile> zip_;
    // Lower-cased entry names to their first index in archive order.
    std::unordered_map<std::string, int> entries_;
    int64 decodes_ = 0;
};

}  // namespace juce_edition
