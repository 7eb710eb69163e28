// Marks the class the Windows module exports to outside code: AppWindow, whole, so a program that
// loads the DLL may create, derive from and drive it. Everything else is built with hidden
// symbols.
#pragma once

// The mark acts on Windows only. The Linux module exports nothing but its two entry points, which
// its version script (formats/vst2/exports.map) decides, so there the mark is empty.
// A Windows module that exports nothing but its own entry (Quorvane.clap) builds the layer and
// the editor again with QUORVANE_NO_EXPORTS, which empties the mark.
#if defined(_WIN32) && !defined(QUORVANE_NO_EXPORTS)
#define QUORVANE_EXPORT __declspec(dllexport)
#else
#define QUORVANE_EXPORT
#endif
