#include "platform/Registry.h"

namespace platform {

XResult RegCreateKey(RegKey, std::string_view, RegKey& out) { out = 0; return kXErrFailed; }
XResult RegOpenKey(RegKey, std::string_view, RegKey& out) { out = 0; return kXErrFailed; }
XResult RegCloseKey(RegKey) { return kXErrFailed; }
XResult RegSetValue(RegKey, std::string_view, uint32, const void*, size_t) { return kXErrFailed; }
XResult RegQueryValue(RegKey, std::string_view, uint32&, std::vector<uint8>&) { return kXErrFailed; }
XResult RegDeleteValue(RegKey, std::string_view) { return kXErrFailed; }
XResult RegDeleteKey(RegKey, std::string_view) { return kXErrFailed; }
XResult RegDeleteTree(RegKey, std::string_view) { return kXErrFailed; }
XResult RegEnumKey(RegKey, uint32, std::string&) { return kXErrFailed; }
XResult RegEnumValue(RegKey, uint32, std::string&, uint32&, std::vector<uint8>&) { return kXErrFailed; }
XResult RegQueryInfoKey(RegKey, uint32&, uint32&) { return kXErrFailed; }
XResult RegSetString(RegKey, std::string_view, std::string_view, uint32) { return kXErrFailed; }
XResult RegSetDword(RegKey, std::string_view, uint32) { return kXErrFailed; }
XResult RegSetMultiString(RegKey, std::string_view, const std::vector<std::string>&) { return kXErrFailed; }
XResult RegQueryString(RegKey, std::string_view, std::string&) { return kXErrFailed; }
XResult RegQueryDword(RegKey, std::string_view, uint32&) { return kXErrFailed; }
XResult RegQueryMultiString(RegKey, std::string_view, std::vector<std::string>&) { return kXErrFailed; }
void RegShutdown() {}

}  // namespace platform
