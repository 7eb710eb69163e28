/*
 * Holds the table that gives each CLAP check its name, its description and the function that runs
 * it. The functions share nothing through the table, so an entry can run alone, and the order of
 * the entries is the order of the battery.
 */
#include "validator/clap/clap_checks.h"

#include <array>

namespace quorvane::host::validator {

std::span<const Check> clapChecks() {
    using namespace clap_checks;
    // Static storage is required, as the returned span only points at this array and is used after
    // the function has ended. Change the size along with the list: a number too large compiles and
    // leaves blank entries at the end, while one too small does not compile.
    static constexpr std::array<Check, 13> kChecks = {{
        {"descriptor", "descriptor fields and features agree with the plug-in and its ports", checkDescriptor},
        {"audio-processing", "out of place and in place, silent and with notes, every sample finite",
         checkAudioProcessing},
        {"denormals", "with flush-to-zero on and off, finite output and the host's float flags kept", checkDenormals,
         Level::Pedantic},
        {"note-events", "inconsistent and wildcard notes in both dialects at random frames", checkNoteEvents},
        {"rates-and-blocks", "8 to 384 kHz, blocks of 1 to 4096 frames, reset and reactivation", checkRatesAndBlocks},
        {"param-set", "each parameter set by a value event reads back", checkParamSet},
        {"param-fuzz", "random values within and outside the bounds at random frames", checkParamFuzz, Level::Pedantic},
        {"param-conversions", "value to text and back gives the same text", checkParamConversions, Level::Pedantic},
        {"param-defaults", "a fresh instance holds every default, within its bounds", checkParamDefaults},
        {"state-invalid", "empty and random state refused without harm", checkStateInvalid, Level::Pedantic},
        {"state-reproducibility", "saved state loads to the same state, in one read or byte by byte",
         checkStateReproducibility},
        {"thread-rules", "main-thread host calls only on the main thread while another thread processes",
         checkThreadRules},
        {"editor", "embedded editor created, parented, shown, its timers run, destroyed, twice",
         clap_checks::checkEditor},
    }};
    return kChecks;
}

}  // namespace quorvane::host::validator
