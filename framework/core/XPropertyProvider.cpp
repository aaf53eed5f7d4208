/*
 * Keeps a process-wide table from lower-cased names to live providers, and gives the default
 * answers that hold until a subclass overrides them. Register enters a provider,
 * FindPropertyProvider folds the name the same way to look it up, and the destructor takes the
 * entry out, each under the table lock. Listeners are called under a second lock, so one of them
 * can look up a provider without waiting on its own notification.
 */
#include "core/XPropertyProvider.h"

#include <cstring>

#include "core/XDictionary.h"
#include "core/XGlobalObjects.h"
#include "core/XLocker.h"
#include "core/XValueFormat.h"

namespace {

// The registry of providers by lower-cased name and the lock held while listeners are
// told. Made before main, ahead of every provider, so at exit they go after the providers.
struct ProviderRegistry {
    XLocker lock;        // guards the table
    XLocker notifyLock;  // held while listeners are called
    XStringDictionary table;
};

ProviderRegistry& Registry() {
    static ProviderRegistry* registry = NewGlobalObject<ProviderRegistry>("property providers");
    return *registry;
}

void LowerCaseName(const char* name, XString& out) {
    out = name;
    out.ToLower();
}

}  // namespace

XPropertyProvider::XPropertyProvider() = default;

XPropertyProvider::~XPropertyProvider() {
    // The name is set only by a registration, so a provider that never registered leaves without
    // touching the table.
    if (fName.IsEmpty()) return;
    ProviderRegistry& r = Registry();
    XAutolock hold(r.lock);
    XString key;
    LowerCaseName(fName.CStr(), key);
    // The entry is removed only if it points to this object; one held by another provider under
    // that name stays.
    if (r.table.Find(key.CStr()) == this) r.table.Remove(key.CStr());
}

void XPropertyProvider::AttachHook(int32, int32) {}
int32 XPropertyProvider::PropertyCount() {
    return 0;
}

uint8 XPropertyProvider::PropertyInfo(int32, XString*) {
    return kXPropNone;
}
int32 XPropertyProvider::PropertyAccess(int32) {
    return 1;
}
bool XPropertyProvider::BoolValue(int32, int32) {
    return false;
}
int32 XPropertyProvider::IntValue(int32, int32) {
    return 0;
}
float XPropertyProvider::FloatValue(int32, int32) {
    return 0.0f;
}
double XPropertyProvider::DoubleValue(int32, int32) {
    return 0.0;
}

// Asks the virtual PropertyInfo for the kind, then reads through the matching virtual getter, so a
// subclass that overrides those two gets its text from here. An int of 1234 gives "1234".
void XPropertyProvider::ValueText(int32 id, XString* out, int32 unused) {
    if (!out) return;
    switch (PropertyInfo(id, nullptr)) {
        case kXPropNone: *out = "invalid"; break;
        case kXPropBool: *out = BoolValue(id, unused) ? "On" : "Off"; break;
        case kXPropInt: out->Format("%d", IntValue(id, unused)); break;
        case kXPropFloat: FormatNumber(out, FloatValue(id, unused), 2, false); break;
        case kXPropDouble: FormatNumber(out, DoubleValue(id, unused), 2, false); break;
        default: *out = ""; break;
    }
}

int32 XPropertyProvider::PropertyExtra(int32, int32) {
    return 0;
}
void XPropertyProvider::SetBoolValue(int32, int32, bool) {}
void XPropertyProvider::SetIntValue(int32, int32, int32) {}
void XPropertyProvider::SetFloatValue(int32, int32, float) {}
void XPropertyProvider::SetDoubleValue(int32, int32, double) {}
void XPropertyProvider::SetTextValue(int32, int32, const char*) {}

void XPropertyProvider::Register(const char* name) {
    if (!name) return;
    XString key;
    LowerCaseName(name, key);
    ProviderRegistry& r = Registry();
    XAutolock hold(r.lock);
    if (r.table.Find(key.CStr())) return;
    // The folded key is stored, so "Mixer" is reported as "mixer". A failed insert clears it
    // again, which keeps the destructor from looking for an entry.
    fName = key;
    if (!r.table.Insert(key.CStr(), this)) fName = "";
}

void XPropertyProvider::AddListener(XPropertyListener* listener) {
    if (listener) (void)fListeners.AddItem(listener);  // a pointer list refuses only past its 2 GB limit
}

void XPropertyProvider::RemoveListener(XPropertyListener* listener) {
    if (listener) (void)fListeners.RemoveItem(listener);  // one that is not a listener: nothing to do
}

void XPropertyProvider::NotifyListeners(int32 code) {
    // One lock serves all providers: a slow listener holds up notifications from other threads,
    // whichever provider they come from.
    XAutolock hold(Registry().notifyLock);
    for (int32 i = 0; i < fListeners.CountItems(); ++i) {
        auto* listener = static_cast<XPropertyListener*>(fListeners.ItemAt(i));
        if (listener) listener->PropertiesChanged(this, code);
    }
}

XPropertyProvider* FindPropertyProvider(const char* name) {
    if (!name || !*name) return nullptr;
    XString key;
    LowerCaseName(name, key);
    ProviderRegistry& r = Registry();
    XAutolock hold(r.lock);
    // The lock ends with this call and the pointer carries no ownership, so the caller must know
    // that the provider outlives its use.
    return static_cast<XPropertyProvider*>(r.table.Find(key.CStr()));
}
