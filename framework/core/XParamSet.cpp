// Parameter sets: creation from rows, lookup, registry saving and message serialisation.
#include "core/XParamSet.h"

#include "core/XApplication.h"
#include "core/XBuffer.h"
#include "core/XBufferIO.h"
#include "core/XMemoryStream.h"
#include "core/XMessage.h"
#include "core/XTimeParam.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "core/XListParam.h"
#include "platform/CaseMatch.h"

namespace {

// Null counts as an empty text.
bool EqualNoCase(const char* a, const char* b) {
    return platform::EqualNoCase(a ? a : "", b ? b : "");
}

}  // namespace

XParamSet::XParamSet(const char* name) : XHandler(name), fName(name ? name : "") {}

XParamSet::~XParamSet() {
    // The set is emptied before any parameter is deleted, so code that runs during the deletions
    // and looks into the set finds no half-deleted entries. Parameters that are not owned are left
    // alone.
    std::vector<Entry> entries;
    entries.swap(fEntries);
    fById.clear();
    fByPath.clear();
    for (const Entry& e : entries)
        if (e.owned) delete e.param;
}

void XParamSet::AddParam(XParam* param, int32 id, bool owned) {
    // A second parameter with the same id takes over the lookup by id, while both stay in the
    // entry list.
    if (id != -1) fById[id] = param;
    fEntries.push_back({param, id, owned});
}

void XParamSet::MapByPath(XParam* param) {
    if (param && *param->Path()) fByPath[param->Path()] = param;
}

void XParamSet::RegisterAll(const XParamDesc* rows, const char* group) {
    if (!rows) return;
    const bool registerIt = group && *group;
    // A row that fails to register is dropped, and the rows after it are still created.
    for (const XParamDesc* row = rows; row->name[0]; ++row) CreateFromDescriptor(row, group, registerIt);
}

XParam* XParamSet::CreateParam(const XParamDesc* row) {
    if (!row) return nullptr;
    switch (row->unit) {
        case kXUnitTime: return new XTimeParam(row);
        case kXUnitText: return new XStringParam(row);
        case kXUnitList: return new XListParam(row);
        default: return new XNumericParam(row);
    }
}

XParam* XParamSet::CreateFromDescriptor(const XParamDesc* row, const char* group, bool registerIt) {
    if (!row || !row->name[0]) return nullptr;
    XParam* param = CreateParam(row);
    if (!param) return nullptr;
    // Entered before it is registered, so a failed registration has to undo both the entry and the
    // id below.
    AddParam(param, row->id, true);
    if (registerIt) {
        const bool ok =
            (group && *group) ? param->Register("%s\\%s", group, row->name) : param->Register("%s", row->name);
        if (!ok) {
            // Relies on AddParam having appended this parameter last; an override that orders
            // entries differently would remove the wrong one.
            fEntries.pop_back();
            if (row->id != -1) {
                // The id is erased only while it still leads to this parameter, which is about to
                // be deleted.
                auto it = fById.find(row->id);
                if (it != fById.end() && it->second == param) fById.erase(it);
            }
            delete param;
            return nullptr;
        }
    }
    return param;
}

XParam* XParamSet::ParamAt(int32 index) const {
    if (index < 0 || index >= CountParams()) return nullptr;
    return fEntries[size_t(index)].param;
}

XParam* XParamSet::ParamById(int32 id) const {
    auto it = fById.find(id);
    return it == fById.end() ? nullptr : it->second;
}

// Searches in the order of adding and tests name and path of each entry before the next, so an
// early name match wins over a later path match.
XParam* XParamSet::FindParamByName(const char* text) const {
    if (!text) return nullptr;
    for (const Entry& e : fEntries) {
        if (!e.param) continue;
        if (EqualNoCase(e.param->Name(), text) || EqualNoCase(e.param->Path(), text)) return e.param;
    }
    return nullptr;
}

// ---- registry

void XParamSet::LoadFromRegistry() {
    XApplication* app = GetApplication();
    if (!app) return;
    // Every value is read in one transaction with the key open; the values are applied
    // after it, so that the observers they reach run outside it.
    struct Loaded {
        XParam* param;
        double value;
        XString text;
    };
    std::vector<Loaded> loaded;
    {
        XPrefsTransaction prefs(app, false);
        for (const Entry& e : fEntries) {
            XParam* p = e.param;
            // A parameter without a path has no value name of its own in the key.
            if (!p || !*p->Path()) continue;
            // A parameter of any other value kind is neither loaded nor saved.
            if (p->ValueKind() == kXValueNumber) {
                loaded.push_back({p, prefs.GetPrefDouble(p->Path(), p->DefaultValue()), XString()});
            } else if (p->ValueKind() == kXValueText) {
                const XString fallback(p->ValueText(p->DefaultValue()));
                loaded.push_back({p, 0.0, prefs.GetPrefString(p->Path(), fallback.CStr())});
            }
        }
        (void)prefs.Commit();  // only read: a value that could not be read keeps its default
    }
    for (const Loaded& l : loaded) {
        // The kind decides which field of the record holds the value. The cast below is unchecked,
        // so every parameter of the text kind has to be an XStringParam.
        if (l.param->ValueKind() == kXValueNumber)
            l.param->SetValue(l.value, true);
        else
            static_cast<XStringParam*>(l.param)->SetString(l.text.CStr(), true);
    }
}

XResult XParamSet::SaveToRegistry() {
    XApplication* app = GetApplication();
    if (!app) return kXErrFailed;
    // One transaction with the key open: every value lands, or none and the stored ones
    // stay as they were.
    XPrefsTransaction prefs(app, true);
    for (const Entry& e : fEntries) {
        XParam* p = e.param;
        if (!p || !*p->Path() || (p->Flags() & kXParamNotSaved)) continue;
        // Stays kXOk for a parameter that is neither number nor text, which is passed over.
        XResult r = kXOk;
        if (p->ValueKind() == kXValueText)
            r = prefs.SetPrefString(p->Path(), p->Text());
        else if (p->ValueKind() == kXValueNumber)
            r = prefs.SetPrefDouble(p->Path(), p->Value());
        // Leaving here skips Commit, so the values set so far are not stored.
        if (r != kXOk) return r;
    }
    return prefs.Commit();
}

// ---- serialisation

void XParamSet::WriteEntry(XDataStream& out, XParam* param, int32 id, int32 flags) {
    // Restore reads the fields in exactly this order, so both must change together: a marker byte,
    // the path (marker 1) or the id (marker 0), the entry's flags, the optional description, then
    // the value. The value is written even when only the description bit is set.
    if (id == -1) {
        out.WriteUInt8(1);
        out.WriteString(param->Path());
    } else {
        out.WriteUInt8(0);
        out.WriteInt32(id);
    }
    out.WriteInt32(flags);
    if (flags & kXSerialDescription) {
        out.WriteString(param->Name());
        // Numbers travel as floats, so a double such as 0.1 comes back slightly changed.
        out.WriteFloat(float(param->Min()));
        out.WriteFloat(float(param->Max()));
    }
    if (param->ValueKind() == kXValueText)
        out.WriteString(param->Text());
    else if (param->ValueKind() == kXValueNumber)
        out.WriteFloat(float(param->Value()));
}

void XParamSet::SerialiseAll(XMessage* message, int32 flags) {
    // Without one of the two bits the message stays untouched, even without a version.
    if (!message || !(flags & kXSerialMask)) return;
    message->AddInt32("version", 0);
    XBuffer buffer;
    XBufferIO out(&buffer, true);
    // Holds the place of the count, which is known only after the not-saved parameters have been
    // left out. With five entries and one of them not saved, the 0 becomes 4 at the end.
    out.WriteInt32(0);
    int32 count = 0;
    for (const Entry& e : fEntries) {
        if (!e.param || (e.param->Flags() & kXParamNotSaved)) continue;
        WriteEntry(out, e.param, e.id, flags);
        ++count;
    }
    out.Seek(0, 0);
    out.WriteInt32(count);
    message->AddData("serialMem", kXTypeRaw, buffer.Data(), int32(buffer.Size()));  // raw: fixed size
}

void XParamSet::SerialiseSome(XMessage* message, int32 flags, const int32* ids) {
    if (!ids) {
        SerialiseAll(message, flags);
        return;
    }
    if (!message || !(flags & kXSerialMask)) return;
    message->AddInt32("version", 0);
    int32 count = 0;
    while (ids[count] != -1) ++count;
    XBuffer buffer;
    XBufferIO out(&buffer, true);
    // Counts every listed id, also those the loop leaves out, so it is an upper bound. Restore
    // therefore also stops at the end of the data.
    out.WriteInt32(count);
    for (int32 i = 0; i < count; ++i) {
        XParam* p = ParamById(ids[i]);
        if (!p || (p->Flags() & kXParamNotSaved)) continue;
        WriteEntry(out, p, ids[i], flags);
    }
    message->AddData("serialMem", kXTypeRaw, buffer.Data(), int32(buffer.Size()));  // raw: fixed size
}

// The flags only decide whether anything is restored at all. When "serialMem" is found the "param"
// messages are not looked at, and values applied before a reading error stay applied.
void XParamSet::Restore(XMessage* message, int32 flags) {
    if (!message || !(flags & kXSerialMask)) return;
    int32 version = 0;
    (void)message->FindInt32("version", &version);  // looked up, not used

    const void* data = nullptr;
    int32 size = 0;
    if (message->FindData("serialMem", kXTypeRaw, &data, &size) == kXOk && data && size >= 0) {
        XMemoryStream in(data, uint32(size));
        const int32 n = in.ReadInt32();
        XString text;
        // The count comes from the message, so the loop also ends at a stream error or once the
        // data is used up.
        for (int32 i = 0; i < n && in.Error() == kXOk && in.Position() < uint32(size); ++i) {
            XParam* p = nullptr;
            if (in.ReadUInt8() == 1) {
                in.ReadString(text);
                p = FindParamByName(text.CStr());
            } else {
                p = ParamById(in.ReadInt32());
            }
            // Checked before the parameter is used, because after a failed read the id or path
            // means nothing.
            if (in.Error() != kXOk) break;
            // An entry of an unknown parameter cannot be skipped (its value's size depends
            // on the kind): the rest is not read.
            if (!p) break;
            const int32 entryFlags = in.ReadInt32();
            // The entry's own flags tell whether a description follows, not the caller's. It is
            // read only to get past it; name, minimum and maximum are not applied.
            if (entryFlags & kXSerialDescription) {
                in.ReadString(text);
                in.ReadFloat();
                in.ReadFloat();
            }
            // The value of a not-saved parameter is still read, to bring the stream to the next
            // entry, and then dropped.
            const bool apply = !(p->Flags() & kXParamNotSaved);
            if (p->ValueKind() == kXValueText) {
                in.ReadString(text);
                if (in.Error() != kXOk) break;
                if (apply) static_cast<XStringParam*>(p)->SetString(text.CStr(), true);
            } else if (p->ValueKind() == kXValueNumber) {
                const float value = in.ReadFloat();
                // Tested before the value is set, so that a cut-off entry cannot put a wrong
                // number into the parameter.
                if (in.Error() != kXOk) break;
                if (apply) p->SetValue(double(value), true);
            }
            if (in.Error() != kXOk) break;
        }
        return;
    }

    const int32 fields = message->CountItems(kXTypeMessage, "param");
    for (int32 i = 0; i < fields; ++i) {
        XMessage sub;
        if (message->FindMessage("param", &sub, i) != kXOk) break;
        XParam* p = nullptr;
        int32 pid = -1;
        const char* path = nullptr;
        // The id is tried first; the path is looked at only when the message has no "pid".
        if (sub.FindInt32("pid", &pid) == kXOk)
            p = ParamById(pid);
        else if (sub.FindString("path", &path) == kXOk)
            p = FindParamByName(path);
        if (!p) break;
        if (p->Flags() & kXParamNotSaved) continue;
        if (p->ValueKind() == kXValueText) {
            const char* value = nullptr;
            // A message without a text value leaves the parameter as it is.
            if (sub.FindString("value", &value) == kXOk) static_cast<XStringParam*>(p)->SetString(value, true);
        } else if (p->ValueKind() == kXValueNumber) {
            float value = 0.0f;
            if (sub.FindFloat("value", &value) == kXOk) p->SetValue(double(value), true);
        }
    }
}
