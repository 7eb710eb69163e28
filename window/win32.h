// The one way into Windows for the window layer and the editor.
//
// On Windows this is the system's own <windows.h>. Elsewhere it is our implementation of exactly
// the calls those layers make (window/native/), with the same names and signatures, so that no
// code outside this header needs to know which one it is built against.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "window/native/win32_native.h"
#endif
