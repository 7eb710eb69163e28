// A request of our own, beyond the VST 2 interface, for the standalone program: the editor at 2x.
//
// VST 2 has no way for a host to ask an editor for a scale, and the VST 2 plug-in draws at 1x in
// every host. The standalone program plays the same module and shows its editor on desktops
// that want larger pixels, so it asks with effVendorSpecific, index kVst2EditorScaleRequest and the
// scale in `opt`, before effEditGetRect and effEditOpen. The answer is the scale taken (1 or 2);
// a module without the 2x artwork (the Windows DLL carries none) answers 1.
#pragma once

#include <cstdint>

namespace quorvane {

inline constexpr std::int32_t kVst2EditorScaleRequest = 'Q' << 24 | 'v' << 16 | 's' << 8 | 'c';

}  // namespace quorvane
