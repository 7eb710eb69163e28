/*
 * Loads VST 2 modules from beside the test program and makes instances of them, keeping each
 * module for the rest of the run and aborting with the reason when one cannot be had.
 */
#include "tests/host/test_modules.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace quorvane::host::testing {
namespace {

using hosting::vst2::moduleNextToExecutable;
using hosting::vst2::Vst2Instance;
using hosting::vst2::Vst2Module;

// Without its modules no test here can say anything; stop at once with the reason.
[[noreturn]] void missingFixture(const std::string &error) {
    std::fprintf(stderr, "test fixture unavailable: %s\n", error.c_str());
    std::abort();
}

}  // namespace

const Vst2Module &moduleNamed(const std::string &baseName) {
    static std::map<std::string, std::unique_ptr<Vst2Module>> loaded;
    // The first request for a name inserts a null pointer, and filling it through this reference
    // stores the module in the map, so later requests skip the load.
    std::unique_ptr<Vst2Module> &module = loaded[baseName];
    if (module == nullptr) {
        std::string error;
        module = Vst2Module::load(moduleNextToExecutable(baseName), error);
        if (module == nullptr) missingFixture(error);
    }
    return *module;
}

std::unique_ptr<Vst2Instance> instantiate(const std::string &baseName, const InstanceSettings &settings) {
    std::string error;
    auto instance = Vst2Instance::create(moduleNamed(baseName), settings, error);
    if (instance == nullptr) missingFixture(error);
    return instance;
}

}  // namespace quorvane::host::testing
