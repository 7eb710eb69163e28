#include "validator/vst2/vst2_checks.h"

#include <array>

namespace quorvane::host::validator {

std::span<const Check> vst2Checks() {
    static constexpr std::array<Check, 13> kChecks = {{
        {"entry-point", "the entry point and the effect record: magic, counts, flags, process functions",
         checkEntryPoint},
        {"dispatcher", "every opcode with harmless arguments; effCanDo answers", checkDispatcher},
        // A host supplies every buffer an opcode writes to: a null one is a probe no host makes.
        {"null-pointers", "every opcode that takes a pointer, given a null one", checkNullPointers, Level::Pedantic},
        {"odd-arguments", "indices past the ends, values outside 0 to 1, NaN, empty blocks", checkOddArguments},
        // No host sets a rate or a block size that no device has.
        {"odd-sizes", "sample rates of 0, -44100 and NaN, block sizes of 0 and -1, -1 frames", checkOddSizes,
         Level::Pedantic},
        {"text-lengths", "every text within the interface's length", checkTextLengths},
        {"sample-rates", "22050 to 192000 Hz in blocks of 1 to 4096 frames, every sample finite", checkSampleRates},
        {"automation", "random parameter changes and their texts between blocks", checkAutomation},
        {"read-back", "parameter values read back after being set", checkReadBack},
        {"events", "MIDI events at random offsets, crowded blocks", checkEvents},
        {"suspend-resume", "40 cycles with new rates and block sizes in between", checkSuspendResume},
        {"editor", "editor open, idle and close twice while another thread renders", checkEditor},
        {"many-instances", "16 instances at once, then 24 one after another", checkManyInstances},
    }};
    return kChecks;
}

}  // namespace quorvane::host::validator
