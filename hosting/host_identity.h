// Who our hosts tell a plug-in they are, in every format: the name, the vendor and the version,
// which is the project's own.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/identity.h"

namespace quorvane::host {

// Each a view of a literal, so `data()` is the text with its terminating null.
inline constexpr std::string_view kHostName = "quorvane-host";
inline constexpr std::string_view kHostVendor = identity::kVendor;
inline constexpr std::string_view kHostVersionText = identity::kVersionText;
// The version as one number, as VST 2 asks for it: 1.2.3 is 1203.
inline constexpr std::int32_t kHostVersionNumber =
    identity::kVersion.major * 1000 + identity::kVersion.minor * 100 + identity::kVersion.patch;

}  // namespace quorvane::host
