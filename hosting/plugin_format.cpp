#include "hosting/plugin_format.h"

#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvane::host {
namespace {

bool isClapPath(const std::string &path) {
    constexpr std::string_view kSuffix = ".clap";
    if (path.size() < kSuffix.size()) return false;
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[path.size() - kSuffix.size() + i]);
        if (std::tolower(c) != kSuffix[i]) return false;
    }
    return true;
}

bool isVst3Path(const std::string &path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    return trimmed.size() >= 5 && trimmed.compare(trimmed.size() - 5, 5, ".vst3") == 0;
}

#if !defined(_WIN32)
bool looksLikeLv2(const std::string &path) {
    // A bundle is a directory with a manifest; any other file or directory is some other format's.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        // Whatever the manifest is (a folder, a FIFO, a link in a loop), the directory is meant as
        // a bundle, and the LV2 loader says what is wrong with it.
        return std::filesystem::symlink_status(std::filesystem::path(path) / "manifest.ttl", ignored).type() !=
               std::filesystem::file_type::not_found;
    }
    if (std::filesystem::exists(path, ignored)) return false;
    const auto colon = path.find(':');
    return colon != std::string::npos && colon > 1 && path.find('/') != 0;
}
#endif

}  // namespace

PluginFormat pluginFormatOf(const std::string &path) {
    if (isClapPath(path)) return PluginFormat::Clap;
    if (isVst3Path(path)) return PluginFormat::Vst3;
#if !defined(_WIN32)
    if (looksLikeLv2(path)) return PluginFormat::Lv2;
#endif
    return PluginFormat::Vst2;
}

}  // namespace quorvane::host
