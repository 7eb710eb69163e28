/*
 * Finds the plug-in bundle beside the running executable, loads it on first use and keeps that one
 * module for the whole process; instances are made from it with their own rate and block size, and
 * longer renders are cut to that block size and joined.
 */
#include "tests/vst3/vst3_fixture.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quorvane::testing {

std::string vst3BundlePath() {
#if defined(_WIN32)
    char buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    const std::filesystem::path executable(std::string(buffer, length));
#else
    std::error_code ignored;
    // With an error code given, a failed read throws nothing and yields an empty path, so the
    // result falls back to the relative name "Quorvane.vst3".
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ignored);
#endif
    return (executable.parent_path() / "Quorvane.vst3").string();
}

const hosting::vst3::Vst3Module &vst3Module() {
    static const std::unique_ptr<hosting::vst3::Vst3Module> module = [] {
        std::string error;
        auto loaded = hosting::vst3::Vst3Module::load(vst3BundlePath(), error);
        if (loaded == nullptr) ADD_FAILURE() << error;
        return loaded;
    }();
    // The caller gets a reference, so there is nothing to return after a failed load; the loader's
    // message is recorded as a test failure before the process stops.
    if (module == nullptr) std::abort();
    return *module;
}

std::unique_ptr<hosting::vst3::Vst3Instance> makeVst3Instance(double rate, std::int32_t blockSize) {
    std::string error;
    hosting::vst3::Vst3Settings settings;
    settings.sampleRate = rate;
    settings.blockSize = blockSize;
    auto instance = hosting::vst3::Vst3Instance::create(vst3Module(), settings, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

std::vector<float> renderVst3(hosting::vst3::Vst3Instance &instance, std::int32_t frames) {
    std::vector<float> left;
    // With blocks of 1000, 2523 frames are rendered as 1000, 1000 and 523; zero frames give an
    // empty result.
    while (frames > 0) {
        const std::int32_t block = std::min(frames, instance.settings().blockSize);
        EXPECT_EQ(instance.render(block), vst3::kResultOk);
        const float *const *out = instance.outputs();
        EXPECT_TRUE(std::equal(out[0], out[0] + block, out[1])) << "the two channels differ";
        left.insert(left.end(), out[0], out[0] + block);
        frames -= block;
    }
    return left;
}

}  // namespace quorvane::testing
