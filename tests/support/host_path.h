// Paths handed to a test from the Linux side, as the test's own system spells them.
#pragma once

#include <string>

namespace quorvane::testing {

inline std::string hostPath(std::string path) {
#if defined(_WIN32)
    // Under Wine, a Unix path lives on drive Z:.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    return path;
}

}  // namespace quorvane::testing
