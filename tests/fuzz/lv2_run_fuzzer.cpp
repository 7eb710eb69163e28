// The LV2 plug-in's audio thread fed any bytes on its events port: the input's first four bytes
// give the block's length and the AmpDcy control, the rest is the body of the atom sequence the
// host forwards, its stated size honest, its events and their objects of any size and type.
//
// The sequence and the two output buffers are heap blocks of exactly their size, so the
// sanitizers report a read or a write past them. The checks here add what a sanitizer cannot
// see: a block that never ends (libFuzzer's timeout), and samples or output controls that are
// not finite.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/parameter_table.h"
#include "formats/lv2/lv2_ids.h"

extern "C" const LV2_Descriptor *lv2_descriptor(std::uint32_t index);

namespace {

// Ids in the order of first mapping, the same in every run, so the plug-in's own come first and
// stay small enough for the fuzzer to find.
LV2_URID mapUri(LV2_URID_Map_Handle, const char *uri) {
    static std::map<std::string, LV2_URID> ids;
    return ids.try_emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "lv2_run_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace quorvane;
    if (size < 4 || size - 4 > 0xFFFF) return 0;
    static LV2_URID_Map map{nullptr, mapUri};
    static const LV2_Feature mapFeature{LV2_URID__map, &map};
    static const LV2_Feature *const features[] = {&mapFeature, nullptr};
    const LV2_Descriptor &descriptor = *lv2_descriptor(0);
    LV2_Handle handle = descriptor.instantiate(&descriptor, 44100.0, "", features);
    if (handle == nullptr) fail("refused a usable rate");

    const std::uint32_t frames = (data[0] | (data[1] << 8)) % 4097;
    float ampDcy = data[2] / 255.0f;
    const std::size_t bodySize = size - 4;
    auto sequence = std::make_unique<std::uint8_t[]>(sizeof(LV2_Atom_Sequence) + bodySize);
    auto *header = reinterpret_cast<LV2_Atom_Sequence *>(sequence.get());
    header->atom.size = static_cast<std::uint32_t>(sizeof(LV2_Atom_Sequence_Body) + bodySize);
    header->atom.type = mapUri(nullptr, LV2_ATOM__Sequence);
    header->body = {};
    std::memcpy(sequence.get() + sizeof(LV2_Atom_Sequence), data + 4, bodySize);
    auto left = std::make_unique<float[]>(frames);
    auto right = std::make_unique<float[]>(frames);
    float outputs[4] = {};

    descriptor.connect_port(handle, lv2::kLeftOutputPort, left.get());
    descriptor.connect_port(handle, lv2::kRightOutputPort, right.get());
    descriptor.connect_port(handle, kAmpDcy, &ampDcy);
    for (std::uint32_t i = 0; i < 4; ++i) descriptor.connect_port(handle, lv2::kPitchPositionPort + i, &outputs[i]);
    descriptor.activate(handle);
    // Once with the input's events, once after them.
    for (int block = 0; block < 2; ++block) {
        if (block == 1) header->atom.size = sizeof(LV2_Atom_Sequence_Body);
        descriptor.connect_port(handle, lv2::kEventsPort, sequence.get());
        descriptor.run(handle, frames);
        for (std::uint32_t i = 0; i < frames; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) fail("a sample that is not finite");
        for (float value : outputs)
            if (!std::isfinite(value)) fail("an output control that is not finite");
    }
    descriptor.deactivate(handle);
    descriptor.cleanup(handle);
    return 0;
}
