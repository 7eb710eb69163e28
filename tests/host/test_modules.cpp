/*
 * Supplies the host tests with modules and instances, ending the program when either cannot be
 * had, so callers need no null checks.
 */
#include "tests/host/test_modules.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace quorvane::host::testing {
namespace {

// Without its modules no test here can say anything; stop at once with the reason.
[[noreturn]] void missingFixture(const std::string &error) {
    std::fprintf(stderr, "test fixture unavailable: %s\n", error.c_str());
    std::abort();
}

}  // namespace

const PluginModule &moduleNamed(const std::string &baseName) {
    static std::map<std::string, std::unique_ptr<PluginModule>> loaded;
    // A new name inserts a null pointer here, which the test below then fills. The map is static
    // and its entries are not removed, so the returned reference stays good for later calls.
    std::unique_ptr<PluginModule> &module = loaded[baseName];
    if (module == nullptr) {
        std::string error;
        module = PluginModule::load(moduleNextToExecutable(baseName), error);
        if (module == nullptr) missingFixture(error);
    }
    return *module;
}

std::unique_ptr<PluginInstance> instantiate(const std::string &baseName, const InstanceSettings &settings) {
    std::string error;
    auto instance = PluginInstance::create(moduleNamed(baseName), settings, error);
    if (instance == nullptr) missingFixture(error);
    return instance;
}

}  // namespace quorvane::host::testing
