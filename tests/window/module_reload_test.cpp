// A Windows host that unloads a plug-in and loads it again, as after a rescan or an update, finds
// the same file name loaded at the same address. On Windows a window class belongs to the process
// and outlives the module that registered it unless the module unregisters it: the reloaded
// module would find "BasicWindow" registered already, its procedure in the code of the module
// that is gone. Run in a process of its own, in which no module of ours is loaded before.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "hosting/hosted_instrument.h"
#include "tests/clap/clap_test_paths.h"
#include "tests/window/window_test_support.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

struct Reload {
    const char *name;
    fs::path first;      // the plug-in as built, a module file or a bundle
    fs::path second;     // what the host finds under the same name next time
    const char *module;  // the file name of the code it loads
};

void PrintTo(const Reload &reload, std::ostream *out) {
    *out << reload.name;
}

class ScratchFolder {
public:
    ScratchFolder() : path_(testExecutableDirectory() / "module-reload") {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy of `plugin` in a subfolder of its own, keeping the plug-in's file name.
    fs::path copy(const fs::path &plugin, const char *subfolder) const {
        const fs::path copied = path_ / subfolder / plugin.filename();
        fs::create_directories(copied.parent_path());
        fs::copy(plugin, copied, fs::copy_options::recursive);
        return copied;
    }

private:
    fs::path path_;
};

// Opens the plug-in at `path`, shows its editor in `parent` and closes it again; the module's
// address while it was loaded, or null if the editor did not open.
HMODULE showEditorOnce(const fs::path &path, const char *module, HWND parent) {
    std::string error;
    std::unique_ptr<host::HostedInstrument> instrument = host::openInstrument(path.string(), "", {}, error);
    EXPECT_NE(instrument, nullptr) << error;
    if (!instrument) return nullptr;
    const HMODULE loaded = GetModuleHandleA(module);
    EXPECT_NE(loaded, nullptr);
    const bool opened = instrument->openEditor(reinterpret_cast<std::uintptr_t>(parent));
    EXPECT_TRUE(opened) << "the editor did not open";
    if (!opened) return nullptr;
    instrument->idleEditor();
    EXPECT_NE(FindWindowExA(parent, nullptr, "BasicWindow", nullptr), nullptr);
    instrument->closeEditor();
    return loaded;
}

class ModuleReload : public ::testing::TestWithParam<Reload> {};

TEST_P(ModuleReload, LeavesNoWindowClassBehindAndTheNextBuildsEditorOpens) {
    const Reload &reload = GetParam();
    ASSERT_EQ(GetModuleHandleA(reload.module), nullptr) << "a module of this name is loaded already";
    ScratchFolder scratch;
    const HWND parent = window_test::sharedParentWindow();

    const HMODULE first = showEditorOnce(scratch.copy(reload.first, "first"), reload.module, parent);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GetModuleHandleA(reload.module), nullptr) << "the host's unload left the module loaded";
    WNDCLASSEXA left{};
    left.cbSize = sizeof left;
    EXPECT_FALSE(GetClassInfoExA(first, "BasicWindow", &left)) << "the window class outlived its module";

    const HMODULE second = showEditorOnce(scratch.copy(reload.second, "second"), reload.module, parent);
    EXPECT_EQ(second, first) << "not loaded where the first was: the reload proves nothing";
}

fs::path built(const char *name) {
    return testExecutableDirectory() / name;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ModuleReload,
    ::testing::Values(Reload{"clap_then_a_later_build", built("Quorvane.clap"), built("later-build") / "Quorvane.clap",
                             "Quorvane.clap"},
                      Reload{"vst3_again", built("Quorvane.vst3"), built("Quorvane.vst3"), "Quorvane.vst3"},
                      Reload{"vst2_again", built("Quorvane.dll"), built("Quorvane.dll"), "Quorvane.dll"}),
    [](const ::testing::TestParamInfo<Reload> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::testing
