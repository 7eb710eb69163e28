// Marks what the module exports to outside code. Everything else stays inside the module: it is
// built with hidden symbols.
#pragma once

#if defined(_WIN32)
#define QUORVANE_EXPORT __declspec(dllexport)
#else
#define QUORVANE_EXPORT __attribute__((visibility("default")))
#endif
