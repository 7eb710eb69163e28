#pragma once

#include <string>

namespace quorvane::hosting {

// printf into a string of whatever length the text needs.
std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorvane::hosting
