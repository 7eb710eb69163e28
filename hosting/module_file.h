// A plug-in's binary looked at before the system's loader maps it.
//
// The loaders trust a module's headers: a file cut short (an interrupted copy or download) is
// mapped as its headers say, and touching the pages past its end kills the process with SIGBUS
// inside the loader. So the headers are read first, by a strict reader of our own, and a module
// whose segments (ELF) or sections (PE) do not fit in the file is refused. A file of neither
// format, or one whose headers the reader does not follow, is left to the loader, which refuses
// it cleanly. A FIFO or a device would make the loader wait or read forever: only a regular file
// is given to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvane::hosting {

// Reads `count` bytes at `offset` into `into`; false when they are not all there.
using ReadBytes = std::function<bool(std::uint64_t offset, void *into, std::size_t count)>;

// Why a module image of `size` bytes cannot be mapped, as a phrase for "cannot load PATH: ...",
// or nothing when what its headers place fits in it.
std::string moduleLayoutFault(const ReadBytes &read, std::uint64_t size);

// Why the file at `path`, links followed, is not for a loader: no such file, not a regular file,
// or a module cut short. Empty when it may be loaded.
std::string moduleFileRefusal(const std::string &path);

// Why `path` is not a regular file ("is a FIFO", "does not exist", ...), links followed; empty
// when it is one.
std::string regularFileRefusal(const std::string &path);

}  // namespace quorvane::hosting
