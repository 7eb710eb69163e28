// Compiled into every plug-in module. The C++ runtime linked statically into each keeps an
// emergency buffer for exceptions that it never gives back by itself; a host that loads and
// unloads a module (lilv does so with every instance) would lose it at every load.
#include <cstddef>  // says which C++ runtime this is

#if !defined(_WIN32) && defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres();
}
__attribute__((destructor)) static void releaseRuntimeBuffers() {
    __gnu_cxx::__freeres();
}
#endif
