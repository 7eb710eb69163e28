// Modules: a module handle is the address at which the module is loaded (its ELF header), as on
// Windows it is the module's base address.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "window/native/win32_native.h"

namespace {

struct Search {
    LPCSTR name;  // null: the main program, which the loader lists first
    HMODULE found = nullptr;
};

std::string mainProgramPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

const char *baseName(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int visit(dl_phdr_info *info, std::size_t, void *data) {
    auto *search = static_cast<Search *>(data);
    const bool mainProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    if (search->name) {
        const std::string path = mainProgram ? mainProgramPath() : std::string(info->dlpi_name);
        if (strcasecmp(baseName(path.c_str()), search->name) != 0) return 0;
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
            search->found = reinterpret_cast<HMODULE>(info->dlpi_addr + segment.p_vaddr - segment.p_offset);
            return 1;
        }
    }
    return search->name ? 0 : 1;
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    Search search{moduleName};
    dl_iterate_phdr(visit, &search);
    return search.found;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE *module) {
    if (!module) return FALSE;
    *module = nullptr;
    Dl_info info{};
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        if (dladdr(moduleName, &info) == 0) return FALSE;
        *module = static_cast<HMODULE>(info.dli_fbase);
    } else {
        *module = GetModuleHandleA(moduleName);
        if (!*module || dladdr(*module, &info) == 0) return FALSE;
    }
    // A reference that is never given back: the module then stays loaded, as Windows keeps it
    // until a FreeLibrary that has no counterpart here.
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    return TRUE;
}
