// Modules in a WebAssembly build: the program is one module with no loader behind it, so every
// lookup finds that one, named by the address of a byte of its own, as a module handle names the
// place a module is loaded at.
#include <dlfcn.h>

#include "window/native/win32_native.h"

namespace {
const char thisModule = 0;
HMODULE moduleHandle() {
    return reinterpret_cast<HMODULE>(const_cast<char *>(&thisModule));
}
}  // namespace

HMODULE GetModuleHandleA(LPCSTR) {
    return moduleHandle();
}

BOOL GetModuleHandleExA(DWORD, LPCSTR, HMODULE *module) {
    if (!module) return FALSE;
    *module = moduleHandle();
    return TRUE;
}

// The artwork's loader asks which module an address lies in: this one, whatever the address.
extern "C" int dladdr(const void *, Dl_info *info) {
    if (!info) return 0;
    *info = Dl_info{};
    info->dli_fbase = const_cast<char *>(&thisModule);
    return 1;
}
