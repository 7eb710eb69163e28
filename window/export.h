// Marks what the module exports to outside code. Everything else stays inside the module: it is
// built with hidden symbols.
#pragma once

// The ELF module exports its two entry points and nothing else: a host that loads plug-ins
// into one global namespace must never bind one plug-in's calls to another's code.
#if defined(_WIN32)
#define QUORVANE_EXPORT __declspec(dllexport)
#else
#define QUORVANE_EXPORT
#endif
