// XPropertyProvider: a named object that publishes numbered properties (ids from 1), each
// with a name, a kind and a value that can be read as a number or as a display text, and
// tells its listeners when the values change. Providers are found by name through a
// process-wide registry keyed by the lower-cased name.
#pragma once

#include "core/XObjectList.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XPropertyProvider;

// Kinds of a property.
enum : uint8 {
    kXPropNone = 0,
    kXPropBool = 1,
    kXPropInt = 2,
    kXPropFloat = 3,
    kXPropDouble = 4,
};

// The receiver of a provider's change notices.
class XPropertyListener {
public:
    virtual ~XPropertyListener() = default;
    // property is the id that changed, or -1 for all of them.
    virtual void PropertiesChanged(XPropertyProvider* provider, int32 property) = 0;
};

// Threads: any thread may register, find and notify; add and remove listeners before other threads notify.
class XPropertyProvider {
public:
    XPropertyProvider();
    // Leaves the registry when it is registered there.
    virtual ~XPropertyProvider();
    XPropertyProvider(const XPropertyProvider&) = delete;
    XPropertyProvider& operator=(const XPropertyProvider&) = delete;

    // A hook for the provider's users; nothing here.
    virtual void AttachHook(int32 a, int32 b);
    // Number of property ids; 0.
    virtual int32 PropertyCount();
    // The kind of property id; writes its name into name when name is not null. 0 here.
    virtual uint8 PropertyInfo(int32 id, XString* name);
    // How the property may be used; 1 here.
    virtual int32 PropertyAccess(int32 id);
    virtual bool BoolValue(int32 id, int32 unused);
    virtual int32 IntValue(int32 id, int32 unused);
    virtual float FloatValue(int32 id, int32 unused);
    virtual double DoubleValue(int32 id, int32 unused);
    // The display text of the value, by kind: "invalid" for none, "On"/"Off", "%d", or the
    // number with two decimals and thousands separators; any other kind the empty text.
    virtual void ValueText(int32 id, XString* out, int32 unused);
    // An extra answer about a property; 0 here.
    virtual int32 PropertyExtra(int32 id, int32 unused);
    // Setters; nothing here.
    virtual void SetBoolValue(int32 id, int32 unused, bool value);
    virtual void SetIntValue(int32 id, int32 unused, int32 value);
    virtual void SetFloatValue(int32 id, int32 unused, float value);
    virtual void SetDoubleValue(int32 id, int32 unused, double value);
    virtual void SetTextValue(int32 id, int32 unused, const char* value);
    // Registers the provider under the lower-cased name. A name that is already taken
    // leaves everything as it is; when the entry cannot be made the provider's name is
    // cleared.
    virtual void Register(const char* name);

    // The name it is registered under, "" until then.
    const char* ProviderName() const { return fName.CStr(); }

    // Listeners are not owned; a listener is called once for each time it was added.
    void AddListener(XPropertyListener* listener);
    void RemoveListener(XPropertyListener* listener);
    int32 CountListeners() const { return fListeners.CountItems(); }
    // Calls every listener, in order, with (this, code) under the process-wide provider lock.
    void NotifyListeners(int32 code);

private:
    XString fName;
    XObjectList fListeners;
};

// The provider registered under the lower-cased name; null for a null or empty name.
XPropertyProvider* FindPropertyProvider(const char* name);
