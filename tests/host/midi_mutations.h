// Damaged copies of a file, made the same way on every machine from a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::host::testing {

// `count` copies of `original`, each changed by one to four edits: bits flipped, bytes set to
// values a reader finds hard (status bytes, 0x7F, 0xFF), bytes inserted, removed or repeated,
// long runs of 0xFF that make huge lengths and delta times, and cuts.
std::vector<std::string> mutatedCopies(const std::string &original, std::size_t count, std::uint32_t seed);

// The committed demo phrase, as bytes.
std::string demoPhrase();

}  // namespace quorvane::host::testing
