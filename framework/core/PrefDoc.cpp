// The preference document.
#include "core/PrefDoc.h"

#include "core/XApplication.h"
#include "core/XParam.h"
#include "core/XParamSet.h"

#include <algorithm>
#include <cstdio>

namespace {

// The value goes in as given, so callers quote text themselves.
void AppendLine(XString& out, const char* name, const char* value) {
    out += "\"";
    out += name;
    out += "\"=";
    out += value;
    out += "\r\n";
}

XString Quoted(const char* text) {
    XString q("\"");
    q += text;
    q += "\"";
    return q;
}

}  // namespace

PrefDoc::PrefDoc() : XHandler("PrefDoc") {}

// The list is emptied before the observers are removed, so a notice that came back into
// ParamChanged meanwhile would not change the vector this loop walks.
PrefDoc::~PrefDoc() {
    std::vector<XParam*> params;
    params.swap(fParams);
    for (XParam* p : params) p->RemoveObserver(this);
}

// Keeps pointers it does not own, in the order of the set, which becomes the order of the lines in
// the file. ParamChanged checks for the tag given here.
void PrefDoc::AddParams(XParamSet* set) {
    if (!set) return;
    for (int32 i = 0; i < set->CountParams(); ++i) {
        XParam* p = set->ParamAt(i);
        if (!p || p->ValueKind() == kXValueList || !(p->Flags() & kXParamPreference)) continue;
        fParams.push_back(p);
        p->AddObserver(this, kObserverTag, false);
    }
}

// A change just marks the document and the application; the file is written later, by WriteParams.
// Such a change stops here, while other notices, a parameter going away included, also reach
// XHandler.
void PrefDoc::ParamChanged(int32 code, XParam* source, int32 userWord) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && source && userWord == kObserverTag &&
        source->ValueKind() != kXValueList && (source->Flags() & kXParamPreference)) {
        fDirty = true;
        if (XApplication* app = GetApplication()) app->SetPrefsChanged(true);
        return;
    }
    if (code == kXParamGoingAway && source) {
        // A parameter that goes away must not be written (or told anything) later.
        fParams.erase(std::remove(fParams.begin(), fParams.end(), source), fParams.end());
    }
    XHandler::ParamChanged(code, source, userWord);
}

// Writes the whole file from three stored sections. The caller rebuilds its own section first; the
// other two go out with the text they last had.
XResult PrefDoc::Save() {
    fOutput = fVersionSection;
    fOutput += fParamsSection;
    fOutput += fOtherSection;
    return fOutput.SaveToFile(fTargetPath.CStr());
}

// Forces the parameters out even when none changed. Each step saves the file, so after a failure
// the earlier steps are already written and the later ones are not tried.
XResult PrefDoc::WritePrefs() {
    if (fTargetPath.IsEmpty()) return kXErrFailed;
    XResult r = WriteVersion();
    if (r == kXOk) r = WriteParams(true);
    if (r == kXOk) r = WriteOther();
    return r;
}

XResult PrefDoc::WriteVersion() {
    if (fTargetPath.IsEmpty()) return kXErrFailed;
    fVersionSection = "[VERSION]=";
    fVersionSection.AppendInt(kVersion);
    fVersionSection += "\r\n";
    return Save();
}

// Without force, an unchanged document returns kXOk and leaves the file alone. The unit is tested
// before the kind of value, so a number with an on/off unit becomes true rather than 1.000000.
XResult PrefDoc::WriteParams(bool force) {
    if (fTargetPath.IsEmpty()) return kXErrFailed;
    if (!force && !fDirty) return kXOk;
    fParamsSection = "[PARAMS]\r\n";
    char number[64];
    for (XParam* p : fParams) {
        if (!(p->Flags() & kXParamPreference)) continue;
        const int32 unit = p->Unit();
        if (unit == kXUnitInteger) {
            const double v = p->Value();
            // Converting a double outside the int range is undefined in C++, so the limits come
            // first: 3e9 is written as 2147483647, while 2.9 is cut to 2.
            const int iv = v >= 2147483647.0 ? 2147483647 : (v <= -2147483648.0 ? (-2147483647 - 1) : int(v));
            std::snprintf(number, sizeof number, "%d", iv);
            AppendLine(fParamsSection, p->Path(), number);
        } else if (unit == kXUnitOnOff) {
            AppendLine(fParamsSection, p->Path(), p->Value() != 0.0 ? "true" : "false");
        } else if (unit == kXUnitText) {
            AppendLine(fParamsSection, p->Path(), Quoted(p->Text()).CStr());
        } else if (p->ValueKind() == kXValueNumber) {
            std::snprintf(number, sizeof number, "%f", p->Value());
            AppendLine(fParamsSection, p->Path(), number);
        } else if (p->ValueKind() == kXValueTime || p->ValueKind() == kXValueText) {
            AppendLine(fParamsSection, p->Path(), Quoted(p->Text()).CStr());
        }
    }
    const XResult r = Save();
    // A failed save keeps the mark, so a later unforced call tries again.
    if (r == kXOk) fDirty = false;
    return r;
}

XResult PrefDoc::WriteOther() {
    if (fTargetPath.IsEmpty()) return kXErrFailed;
    // With no entries the section stays empty, without a heading.
    fOtherSection = "";
    if (!fOthers.empty()) {
        fOtherSection = "[OTHER]\r\n";
        char value[128];
        for (const Other& o : fOthers) {
            const XToken& t = o.value;
            switch (t.kind) {
                case kXTokInt: std::snprintf(value, sizeof value, "%d", t.intValue); break;
                // Text goes out directly, so its length is not bound by the 128-character buffer.
                case kXTokString: AppendLine(fOtherSection, o.name.CStr(), Quoted(t.text.CStr()).CStr()); continue;
                case kXTokBool: std::snprintf(value, sizeof value, "%s", t.boolValue ? "true" : "false"); break;
                case kXTokRect:
                    std::snprintf(value, sizeof value, "%d,%d,%d,%d", t.rect.left, t.rect.top, t.rect.right,
                                  t.rect.bottom);
                    break;
                case kXTokPoint: std::snprintf(value, sizeof value, "%d,%d", t.point.x, t.point.y); break;
                case kXTokColor:
                    std::snprintf(value, sizeof value, "r:%d,g:%d,b:%d,a:%d", t.color.red, t.color.green, t.color.blue,
                                  t.color.alpha);
                    break;
                case kXTokFloat: std::snprintf(value, sizeof value, "%f", double(t.floatValue)); break;
                // Other kinds get no line; going on would write what the buffer held from an
                // earlier entry.
                default: continue;
            }
            AppendLine(fOtherSection, o.name.CStr(), value);
        }
    }
    return Save();
}

// A null name becomes an empty one. The entry reaches the file with the next WriteOther; fDirty,
// which covers the parameters, stays as it was.
void PrefDoc::AddOther(const char* name, const XToken& value) {
    fOthers.push_back({XString(name ? name : ""), value});
}
