// Checks that play a CLAP plug-in: blocks with and without notes, the float environment, odd
// note events, rates and block sizes, parameter events, and the thread rules. Every sample of
// every block is inspected (see processBlock).
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "validator/clap/clap_check_support.h"
#include "validator/clap/clap_checks.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Defined just where _mm_getcsr and _mm_setcsr are to be had. Elsewhere the name stays undefined,
// which #if reads as 0, and checkDenormals skips.
#define QUORVANE_CHECK_MXCSR 1
#endif

namespace quorvane::host::validator::clap_checks {
namespace {

// Nothing is reset between blocks, so what one block's notes leave sounding runs on into the next.
// The draws come from the probe's own generator, and `where` only labels the blocks for
// processBlock.
void playRandomly(Probe &probe, ClapInstance &instance, int blocks, std::uint32_t frames, const std::string &where) {
    for (int block = 0; block < blocks; ++block) {
        addRandomNotes(instance.events(), probe.random(), frames, static_cast<int>(uniform(probe.random(), 0, 8)));
        processBlock(probe, instance, frames, where);
    }
}

}  // namespace

// The order matters: the quiet blocks come first, on an instance that has had no notes yet, and
// the empty block comes last, when the random notes may still be sounding.
void checkAudioProcessing(Probe &probe) {
    probe.rule("process writes every output sample of the block, finite, and nothing past it");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        // A plug-in without outputs earns a note, not a failure, and still goes through all the
        // blocks below.
        if (instance->outputChannelCount() == 0) probe.note(id + ": no audio output");
        for (int block = 0; block < 4; ++block) processBlock(probe, *instance, 512, "without events");
        playRandomly(probe, *instance, 64, 512, "with random notes, out of place");
        if (instance->inPlacePairs() > 0) {
            instance->setInPlace(true);
            playRandomly(probe, *instance, 64, 512, "with random notes, in place");
            // Back to separate buffers, so that the empty block runs the same way whether or not
            // the in-place part did.
            instance->setInPlace(false);
        }
        processBlock(probe, *instance, 0, "with no frames");
    }
}

// Calls process directly, so that the control word under test is in force for that one call, and
// inspects the samples itself. One instance goes through all the states in turn, so a later state
// starts from what the earlier ones left behind.
void checkDenormals(Probe &probe) {
    probe.rule("process gives back the host's floating-point state and never puts out a subnormal");
    ClapSubject subject(probe);
#if QUORVANE_CHECK_MXCSR
    // The control word belongs to the thread, so it has to be read and put back on the thread that
    // calls process.
    const unsigned original = _mm_getcsr();
    // Flush-to-zero and denormals-are-zero off, then on, then round toward zero with both on.
    const unsigned states[] = {0x1F80, 0x1F80 | 0x8040, 0x1F80 | 0x8040 | 0x6000};
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        for (unsigned state : states) {
            for (int block = 0; block < 48; ++block) {
                // Notes at first, then a long silence in which a decay reaches the faintest levels.
                if (block < 8) addRandomNotes(instance->events(), probe.random(), 512, 4);
                // Key and channel -1 are wildcards, so this ends whatever the random notes left
                // held. From here to block 47 no more notes are added: 40 blocks of 512, or 20480
                // frames, for the tail to fade.
                if (block == 8) instance->events().addNote(::clap::kEventNoteChoke, 0, -1, -1, 0.0);
                _mm_setcsr(state);
                const auto status = instance->process(512);
                // The six low bits are sticky flags that ordinary arithmetic raises: an inexact
                // result turns 0x1F80 into 0x1FA0, which is no fault. None of the states has these
                // bits set, so the masked word can be compared with `state` directly. The failure
                // text gives both in decimal: 8064, 40896 or 65472 for the states.
                const unsigned after = _mm_getcsr() & ~0x3Fu;  // the exception flags may be raised
                // Must come before the samples are looked at: with denormals-are-zero still on, a
                // comparison could take a subnormal for zero and miss it. It also keeps the
                // probe's own arithmetic in the usual rounding.
                _mm_setcsr(original);
                if (after != state)
                    probe.fail(id + ": process left the float control word at " + std::to_string(after) +
                               ", the host had set " + std::to_string(state));
                if (status == ::clap::kProcessError) probe.fail(id + ": process answered an error");
                for (std::uint32_t channel = 0; channel < instance->outputChannelCount(); ++channel) {
                    for (std::uint32_t frame = 0; frame < 512; ++frame) {
                        const float sample = instance->outputs()[channel][frame];
                        // An exact zero passes, as does any normal float however faint. A value
                        // such as 1e-40 fails, even in the first state, where the processor does
                        // not flush it for the plug-in.
                        if (!std::isfinite(sample) || std::fpclassify(sample) == FP_SUBNORMAL)
                            probe.fail(id + ": a sample of " + number(sample) + " at frame " + std::to_string(frame));
                    }
                }
            }
        }
    }
#else
    probe.skip("this processor has no float control word to check");
#endif
}

// Each group of events is queued and then played by the processBlock after it. All groups go to
// the same instance, so whatever an odd event upsets is carried into the later blocks.
void checkNoteEvents(Probe &probe) {
    probe.rule("any note events, consistent or not, wildcards included, leave process sound");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        auto &events = instance->events();
        // Note offs and chokes of notes never played, on every wildcard combination.
        for (std::int16_t key : {std::int16_t{-1}, std::int16_t{60}})
            for (std::int16_t channel : {std::int16_t{-1}, std::int16_t{0}}) {
                events.addNote(::clap::kEventNoteOff, 0, key, channel, 0.5);
                events.addNote(::clap::kEventNoteChoke, 1, key, channel, 0.0);
            }
        processBlock(probe, *instance, 64, "with note offs of notes never played");
        // The same note on twice, then ons out of range, a wildcard on and odd velocities.
        events.addNote(::clap::kEventNoteOn, 0, 64, 0, 0.8, 1);
        events.addNote(::clap::kEventNoteOn, 0, 64, 0, 0.8, 1);
        // Key and channel -1 make sense for ending notes, but name no single note to start.
        events.addNote(::clap::kEventNoteOn, 2, -1, -1, 0.5);
        // One past the highest MIDI key, 127, and the highest channel, 15.
        events.addNote(::clap::kEventNoteOn, 3, 128, 16, 0.5);
        // The largest 16-bit key, and a negative channel that is not the wildcard -1.
        events.addNote(::clap::kEventNoteOn, 4, 32767, -2, 0.5);
        events.addNote(::clap::kEventNoteOn, 5, 60, 0, std::nan(""));
        events.addNote(::clap::kEventNoteOn, 6, 61, 0, -1.0);
        // Finite as a double but far beyond a 32-bit float, so a plug-in that narrows it before
        // limiting it gets no usable number.
        events.addNote(::clap::kEventNoteOn, 7, 62, 0, 1e300);
        // In CLAP a note on of velocity 0 is still a note on, unlike in MIDI 1.0, where it stands
        // for a note off.
        events.addNote(::clap::kEventNoteOn, 8, 63, 0, 0.0);
        processBlock(probe, *instance, 64, "with repeated, out-of-range and wildcard note ons");
        // Events at and past the block's end, and a list out of time order.
        events.addNote(::clap::kEventNoteOn, 63, 70, 0, 0.5);
        // The block has frames 0 to 63, so this is the first frame past it, while the note on
        // before it falls on the last one inside.
        events.addNote(::clap::kEventNoteOff, 64, 70, 0, 0.5);
        events.addNote(::clap::kEventNoteOn, 100000, 71, 0, 0.5);
        ::clap::NoteEvent late{{sizeof(::clap::NoteEvent), 40, 0, ::clap::kEventNoteOn, 0}, -1, 0, 0, 72, 0.5};
        ::clap::NoteEvent early = late;
        // The note off at frame 3 is for the same key as the note on at frame 40, but comes after
        // it in the list.
        early.header.time = 3;
        early.header.type = ::clap::kEventNoteOff;
        events.addRaw(late.header);
        events.addRaw(early.header);
        processBlock(probe, *instance, 64, "with events past the block and out of order");
        // An event of a space we do not know, and one shorter than its type.
        ::clap::NoteEvent foreign = late;
        // Size and type still say note on, so only the space tells this event apart. A plug-in
        // that looks at the type alone would play key 72.
        foreign.header.spaceId = 0x7777;
        events.addRaw(foreign.header);
        processBlock(probe, *instance, 64, "with an event of an unknown space");
        // A long ordinary run on the same instance, to show that it still plays properly after all
        // of the above.
        playRandomly(probe, *instance, 64, 256, "with random notes in both dialects");
    }
}

void checkRatesAndBlocks(Probe &probe) {
    probe.rule("activation takes any sample rate and block size, and reset or reactivation keeps process sound");
    ClapSubject subject(probe);
    constexpr double kRates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};
    constexpr std::uint32_t kBlocks[] = {1, 2, 31, 64, 511, 4096};
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        for (double rate : kRates) {
            // One of the six sizes is drawn for each rate, instead of trying all 42 pairs.
            const std::uint32_t largest = kBlocks[uniform(probe.random(), 0, std::size(kBlocks) - 1)];
            probe.step("deactivate and activate at " + number(rate) + " Hz, at most " + std::to_string(largest));
            if (!instance->reactivate({rate, largest}))
                probe.fail(id + ": refused to activate at " + number(rate) + " Hz");
            // A sample that process leaves unwritten then stays not-a-number and cannot pass for
            // silence.
            instance->setOutputFill(std::nanf(""));
            for (int block = 0; block < 24; ++block) {
                // Never more than the size announced at activation, and at least one frame. With a
                // largest size of 1, every block is a single frame.
                const std::uint32_t frames = uniform(probe.random(), 1, largest);
                addRandomNotes(instance->events(), probe.random(), frames,
                               static_cast<int>(uniform(probe.random(), 0, 3)));
                processBlock(probe, *instance, frames, "at " + number(rate) + " Hz");
                // Halfway, with notes possibly sounding; the 11 blocks that follow show whether
                // process carries on after the reset.
                if (block == 12) {
                    probe.step("reset");
                    instance->reset();
                }
            }
        }
    }
}

// Each value is sent and read back before the next one goes out. The tolerance is 1e-6 up to a
// magnitude of 1 and relative above it: 0.02 for a target of 20000. The comparison is negated so
// that a not-a-number read back fails too.
void checkParamSet(Probe &probe) {
    probe.rule("a parameter value event sets the value that get_value reads back");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        for (const auto &param : instance->params()) {
            if (param.flags & ::clap::kParamIsReadonly) continue;
            // Through a flush, outside processing, every parameter; through process the automatable
            // ones only: a plug-in may move the others itself while it plays (a decaying target).
            for (bool processed : {false, true}) {
                if (processed && !(param.flags & ::clap::kParamIsAutomatable)) continue;
                // Both bounds, then two values between them. Each differs from the one before, so
                // an event that is ignored shows up as the old value.
                for (double share : {0.0, 1.0, 0.25, 0.8}) {
                    double target = param.minValue + (param.maxValue - param.minValue) * share;
                    // On a stepped range of 0 to 3 the targets become 0, 3, 1 (from 0.75) and 2
                    // (from 2.4).
                    if (param.flags & ::clap::kParamIsStepped) target = std::round(target);
                    instance->events().addParamValue(0, param.id, target, param.cookie);
                    if (processed) {
                        processBlock(probe, *instance, 32, "after a parameter value event");
                    } else {
                        probe.step("stop processing and flush a parameter value event");
                        instance->stopProcessing();
                        instance->flushParams();
                    }
                    double value = 0.0;
                    probe.step("get_value");
                    if (!instance->paramValue(param.id, value)) probe.fail(id + ": get_value refused");
                    // Plug-ins may keep values as 32-bit floats.
                    if (!(std::fabs(value - target) <= 1e-6 * std::max(1.0, std::fabs(target))))
                        probe.fail(id + ": parameter " + std::to_string(param.id) + " set to " + number(target) +
                                   (processed ? " in process" : " in a flush") + " reads back as " + number(value));
                }
            }
        }
    }
}

void checkParamFuzz(Probe &probe) {
    probe.rule("parameter events of any value at any frame leave the values in bounds and process sound");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        // Leaving here also keeps size() - 1 below from wrapping round on an empty list.
        if (instance->params().empty()) {
            probe.note(id + ": no parameters");
            continue;
        }
        for (int block = 0; block < 64; ++block) {
            const std::uint32_t frames = uniform(probe.random(), 1, 512);
            for (int event = 0; event < 8; ++event) {
                const auto &param = instance->params()[uniform(
                    probe.random(), 0, static_cast<std::uint32_t>(instance->params().size() - 1))];
                const double span = param.maxValue - param.minValue;
                // A value inside the bounds, in thousandths of the span. In every fourth block it
                // is replaced: for bounds 0 and 1, events 0, 3 and 6 send not-a-number, 1, 4 and 7
                // send 2, and 2 and 5 send -2.
                double value = param.minValue + span * (uniform(probe.random(), 0, 1000) / 1000.0);
                // One block in four has values outside the bounds, and not-a-number.
                if (block % 4 == 3)
                    value = event % 3 == 0 ? std::nan("") : param.maxValue + span * (event % 3 == 1 ? 1.0 : -3.0);
                instance->events().addParamValue(uniform(probe.random(), 0, frames - 1), param.id, value, param.cookie);
            }
            addRandomNotes(instance->events(), probe.random(), frames, 2);
            processBlock(probe, *instance, frames, "with random parameter events");
            probe.step("flush with random parameter events");
            instance->events().addParamValue(0, instance->params()[0].id, instance->params()[0].defaultValue,
                                             instance->params()[0].cookie);
            instance->flushParams();
            for (const auto &param : instance->params()) {
                double value = 0.0;
                // A refused get_value is passed over here, as checkParamSet reports it. The
                // negated test makes not-a-number count as out of bounds.
                if (instance->paramValue(param.id, value) && !(value >= param.minValue && value <= param.maxValue))
                    probe.fail(id + ": parameter " + std::to_string(param.id) + " holds " + number(value) +
                               ", outside its bounds");
            }
        }
    }
}

void checkThreadRules(Probe &probe) {
    probe.rule("the host's main-thread functions are called on the main thread only");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        // The audio thread processes while the main thread asks what hosts ask while playing.
        std::atomic<bool> stop{false};
        std::atomic<bool> failed{false};
        // The thread works on these locals by reference, so it has to be joined before they go out
        // of scope. It plays at most 400 blocks, with a new note every 50.
        std::thread audio([&] {
            for (int block = 0; block < 400 && !stop; ++block) {
                if (block % 50 == 0) instance->events().addNote(::clap::kEventNoteOn, 5, 60, 0, 0.7);
                // Only a flag is set here; the failure is reported from the main thread after the
                // join, so the audio thread never touches the probe.
                if (instance->process(128) == ::clap::kProcessError) failed = true;
            }
        });
        for (int round = 0; round < 50; ++round) {
            for (const auto &param : instance->params()) {
                double value = 0.0;
                // The answers are not checked: what counts is that the calls overlap with process.
                instance->paramValue(param.id, value);
                instance->paramText(param.id, value);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop = true;
        // Joined before the flag and the count of violations are read, so both are final.
        audio.join();
        // What the plug-in asked the main thread to do meanwhile, done there.
        instance->serviceMainThread();
        if (failed) probe.fail(id + ": process answered an error on the audio thread");
        if (instance->threadViolations() > 0)
            probe.fail(id + ": " + std::to_string(instance->threadViolations()) +
                       " main-thread host calls came on another thread");
    }
}

}  // namespace quorvane::host::validator::clap_checks
