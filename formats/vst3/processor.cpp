// The audio module: buses, processing and state. It owns the instrument (shared with the
// controller once the host connects the two) and turns each process call into the instrument's
// notes, parameter changes and renders, at the offsets the host gave.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

#include "core/identity.h"
#include "core/instrument.h"
#include "core/note_input.h"
#include "formats/vst3/classes.h"
#include "formats/vst3/com_object.h"
#include "formats/vst3/instrument_link.h"
#include "formats/vst3/parameters.h"
#include "formats/vst3/programs.h"
#include "formats/vst3/state.h"
#include "interfaces/midi.h"

namespace quorvane::vst3adapter {
namespace {

constexpr vst3::int32 kEventChannels = 16;

// A MIDI message for one VST 3 note event, or false for every other event type; the velocity
// becomes MIDI's as the core maps it, so both formats set the same targets.
bool midiOfEvent(const vst3::Event &event, unsigned char (&bytes)[3]) {
    if (event.type == vst3::Event::kNoteOnEvent) {
        if (event.noteOn.pitch < 0 || event.noteOn.pitch > 127) return false;
        bytes[0] = static_cast<unsigned char>(midi::kNoteOn | (event.noteOn.channel & midi::kChannelMask));
        bytes[1] = static_cast<unsigned char>(event.noteOn.pitch);
        bytes[2] = midiVelocityOf(event.noteOn.velocity);
        return true;
    }
    if (event.type == vst3::Event::kNoteOffEvent) {
        if (event.noteOff.pitch < 0 || event.noteOff.pitch > 127) return false;
        bytes[0] = static_cast<unsigned char>(midi::kNoteOff | (event.noteOff.channel & midi::kChannelMask));
        bytes[1] = static_cast<unsigned char>(event.noteOff.pitch);
        bytes[2] = 0;
        return true;
    }
    return false;
}

// One parameter point of a block.
struct Change {
    vst3::int32 offset;
    ParameterIndex index;
    float value;
};

// The block's parameter points in time order, merged from the host's queues as they fall due, so
// a block may hold any number of them (VST 3 sets no limit) and nothing is gathered or sorted
// first. Each queue holds its points in time order, as VST 3 asks; one out of order acts when its
// queue reaches it, at the present frame. Points of one offset act in the host's order of queues.
// A point of the program-change parameter is its preset's five knob values at its offset.
// Audio thread. VST 3 hands one queue per parameter, so there is room for one for each of ours
// and one for the program change; a host's further queues are not read.
class BlockChanges {
public:
    void start(vst3::IParameterChanges *changes) {
        count_ = 0;
        program_ = -1;
        programOffset_ = 0;
        const vst3::int32 queues = changes != nullptr ? changes->getParameterCount() : 0;
        for (vst3::int32 q = 0; q < queues && count_ < cursors_.size(); ++q) {
            vst3::IParamValueQueue *queue = changes->getParameterData(q);
            if (queue == nullptr) continue;
            const vst3::ParamID id = queue->getParameterId();
            const bool program = id == kProgramChangeId;
            if (!program && !isParameterId(id)) continue;
            Cursor &cursor = cursors_[count_];
            cursor = {queue,   program ? ParameterIndex{} : static_cast<ParameterIndex>(id),
                      program, queue->getPointCount(),
                      0,       kPresetKnobs.size(),
                      0,       {}};
            if (advance(cursor)) ++count_;
        }
        findEarliest();
    }

    bool empty() const { return count_ == 0; }
    // The earliest point not yet taken; only while not empty.
    const Change &next() const { return cursors_[earliest_].point; }
    void pop() {
        if (!advance(cursors_[earliest_])) {
            // Shifted, not swapped, so the queues keep the host's order for points of one offset.
            std::copy(cursors_.begin() + static_cast<std::ptrdiff_t>(earliest_ + 1),
                      cursors_.begin() + static_cast<std::ptrdiff_t>(count_),
                      cursors_.begin() + static_cast<std::ptrdiff_t>(earliest_));
            --count_;
        }
        findEarliest();
    }

    // The block's last program change, read as its points are taken: its program (-1 for none)
    // and its offset.
    vst3::int32 lastProgram() const { return program_; }
    vst3::int32 lastProgramOffset() const { return programOffset_; }

private:
    struct Cursor {
        vst3::IParamValueQueue *queue;
        ParameterIndex index;  // a knob's queue: its parameter
        bool program;          // the program-change queue: each point is its preset's five knobs
        vst3::int32 points;
        vst3::int32 read;    // points read so far
        std::size_t knob;    // the program queue: the preset's next knob to hand over
        vst3::int32 preset;  // the program queue: the preset of its latest point
        Change point;        // the queue's next point
    };

    // Readies the queue's next point that it hands over; false when it has none left. A program
    // change hands over its preset's five knobs one after another, all at its offset.
    bool advance(Cursor &cursor) {
        if (cursor.program && cursor.knob < kPresetKnobs.size()) {
            handOverKnob(cursor, cursor.point.offset);
            return true;
        }
        while (cursor.read < cursor.points) {
            vst3::int32 offset = 0;
            vst3::ParamValue value = 0.0;
            if (cursor.queue->getPoint(cursor.read++, offset, value) != vst3::kResultOk) continue;
            offset = std::max(offset, 0);
            if (!cursor.program) {
                cursor.point = {offset, cursor.index, toPlain(cursor.index, value)};
                return true;
            }
            cursor.preset = programOfNormalized(value);
            if (program_ < 0 || offset >= programOffset_) {
                program_ = cursor.preset;
                programOffset_ = offset;
            }
            cursor.knob = 0;
            handOverKnob(cursor, offset);
            return true;
        }
        return false;
    }

    static void handOverKnob(Cursor &cursor, vst3::int32 offset) {
        const Preset &preset = factoryPresets()[static_cast<std::size_t>(cursor.preset)];
        cursor.point = {offset, kPresetKnobs[cursor.knob], preset.knobs[cursor.knob]};
        ++cursor.knob;
    }

    void findEarliest() {
        earliest_ = 0;
        for (std::size_t i = 1; i < count_; ++i)
            if (cursors_[i].point.offset < cursors_[earliest_].point.offset) earliest_ = i;
    }

    std::array<Cursor, kNumParameters + 1> cursors_{};
    std::size_t count_ = 0;
    std::size_t earliest_ = 0;
    vst3::int32 program_ = -1;
    vst3::int32 programOffset_ = 0;
};

class Processor final : public ComObject<Processor, vst3::IComponent, vst3::IAudioProcessor, vst3::IConnectionPoint> {
public:
    explicit Processor(std::shared_ptr<Instrument> instrument) : instrument_(std::move(instrument)) {}

    bool findInterface(const char *iid, void **object) {
        return offer<vst3::IComponent, vst3::IPluginBase, vst3::FUnknown>(this, iid, object) ||
               offer<vst3::IAudioProcessor>(this, iid, object) || offer<vst3::IConnectionPoint>(this, iid, object);
    }

    // ---- IPluginBase, IComponent: host's main thread.
    vst3::tresult VST3_METHOD initialize(vst3::FUnknown *) override { return vst3::kResultOk; }
    vst3::tresult VST3_METHOD terminate() override {
        disconnect(peer_);
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD getControllerClassId(vst3::TUID classId) override {
        if (classId == nullptr) return vst3::kInvalidArgument;
        std::copy(std::begin(kControllerId.bytes), std::end(kControllerId.bytes), classId);
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD setIoMode(vst3::IoMode) override { return vst3::kResultOk; }
    vst3::int32 VST3_METHOD getBusCount(vst3::MediaType type, vst3::BusDirection direction) override {
        return isOurBus(type, direction, 0) ? 1 : 0;
    }
    vst3::tresult VST3_METHOD getBusInfo(vst3::MediaType type, vst3::BusDirection direction, vst3::int32 index,
                                         vst3::BusInfo &bus) override {
        if (!isOurBus(type, direction, index)) return vst3::kInvalidArgument;
        bus = {};
        bus.mediaType = type;
        bus.direction = direction;
        bus.channelCount = type == vst3::kAudio ? identity::kNumOutputs : kEventChannels;
        const std::string_view name = type == vst3::kAudio ? identity::kName : std::string_view("Notes");
        for (std::size_t i = 0; i < name.size() && i + 1 < std::size(bus.name); ++i)
            bus.name[i] = static_cast<vst3::char16>(name[i]);
        bus.busType = vst3::kMain;
        bus.flags = vst3::BusInfo::kDefaultActive;
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD getRoutingInfo(vst3::RoutingInfo &, vst3::RoutingInfo &) override {
        return vst3::kNotImplemented;
    }
    vst3::tresult VST3_METHOD activateBus(vst3::MediaType type, vst3::BusDirection direction, vst3::int32 index,
                                          vst3::TBool) override {
        return isOurBus(type, direction, index) ? vst3::kResultOk : vst3::kInvalidArgument;
    }
    // Switching off and on leaves the voice as it is, as suspend and resume do in VST 2.
    vst3::tresult VST3_METHOD setActive(vst3::TBool) override { return vst3::kResultOk; }
    vst3::tresult VST3_METHOD setState(vst3::IBStream *state) override {
        ParameterValues values{};
        if (!readState(state, values)) return vst3::kResultFalse;
        for (std::size_t i = 0; i < values.size(); ++i)
            instrument_->setParameter(static_cast<std::int32_t>(i), values[i]);
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD getState(vst3::IBStream *state) override {
        ParameterValues values{};
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = instrument_->parameter(static_cast<std::int32_t>(i));
        return writeState(state, values) ? vst3::kResultOk : vst3::kResultFalse;
    }

    // ---- IAudioProcessor: setup calls on the main thread, process on the audio thread.
    vst3::tresult VST3_METHOD setBusArrangements(vst3::SpeakerArrangement *, vst3::int32 numIns,
                                                 vst3::SpeakerArrangement *outputs, vst3::int32 numOuts) override {
        const bool ours = numIns == 0 && numOuts == 1 && outputs != nullptr && outputs[0] == vst3::kStereo;
        return ours ? vst3::kResultTrue : vst3::kResultFalse;
    }
    vst3::tresult VST3_METHOD getBusArrangement(vst3::BusDirection direction, vst3::int32 index,
                                                vst3::SpeakerArrangement &arrangement) override {
        if (direction != vst3::kOutput || index != 0) return vst3::kInvalidArgument;
        arrangement = vst3::kStereo;
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD canProcessSampleSize(vst3::int32 size) override {
        return size == vst3::kSample32 ? vst3::kResultTrue : vst3::kResultFalse;
    }
    vst3::uint32 VST3_METHOD getLatencySamples() override { return 0; }
    // A rate the voice cannot be rendered at is ignored and the last usable one stays, as in VST 2.
    vst3::tresult VST3_METHOD setupProcessing(vst3::ProcessSetup &setup) override {
        if (setup.symbolicSampleSize != vst3::kSample32) return vst3::kResultFalse;
        instrument_->setSampleRate(setup.sampleRate);
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD setProcessing(vst3::TBool) override { return vst3::kResultOk; }
    vst3::tresult VST3_METHOD process(vst3::ProcessData &data) override;
    vst3::uint32 VST3_METHOD getTailSamples() override { return 0; }

    // ---- IConnectionPoint: main thread.
    vst3::tresult VST3_METHOD connect(vst3::IConnectionPoint *other) override {
        if (other == nullptr) return vst3::kInvalidArgument;
        if (peer_ != nullptr) return vst3::kResultFalse;
        peer_ = other;
        sendLink();
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD disconnect(vst3::IConnectionPoint *other) override {
        if (other == nullptr || other != peer_) return vst3::kInvalidArgument;
        peer_ = nullptr;
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD notify(vst3::IMessage *message) override {
        if (message == nullptr) return vst3::kInvalidArgument;
        const char *id = message->getMessageID();
        if (id != nullptr && std::string_view(id) == kLinkRequestId) sendLink();
        return vst3::kResultOk;
    }

private:
    friend class ComObject<Processor, vst3::IComponent, vst3::IAudioProcessor, vst3::IConnectionPoint>;
    ~Processor() = default;

    static bool isOurBus(vst3::MediaType type, vst3::BusDirection direction, vst3::int32 index) {
        return index == 0 && ((type == vst3::kAudio && direction == vst3::kOutput) ||
                              (type == vst3::kEvent && direction == vst3::kInput));
    }

    void sendLink() {
        if (peer_ == nullptr) return;
        auto *link = new (std::nothrow) InstrumentLink(kLinkMessageId, instrument_);
        if (link == nullptr) return;
        peer_->notify(link);
        link->release();
    }

    // Tells the host the knobs' new values after a program change, as the processor's own changes
    // travel.
    void reportProgramChange(vst3::IParameterChanges *out);

    std::shared_ptr<Instrument> instrument_;
    vst3::IConnectionPoint *peer_ = nullptr;
    BlockChanges changes_;  // audio thread only
};

void Processor::reportProgramChange(vst3::IParameterChanges *out) {
    const vst3::int32 program = changes_.lastProgram();
    if (program < 0 || out == nullptr) return;
    const Preset &preset = factoryPresets()[static_cast<std::size_t>(program)];
    for (std::size_t knob = 0; knob < kPresetKnobs.size(); ++knob) {
        const auto id = static_cast<vst3::ParamID>(kPresetKnobs[knob]);
        vst3::int32 index = 0;
        vst3::IParamValueQueue *queue = out->addParameterData(id, index);
        if (queue == nullptr) continue;
        vst3::int32 point = 0;
        queue->addPoint(changes_.lastProgramOffset(), toNormalized(kPresetKnobs[knob], preset.knobs[knob]), point);
    }
}

// The block in time order: before each parameter point or note event the instrument renders up
// to its frame, then it acts there. A point and a note on one frame: the point first (a change at
// offset 0 is a VST 2 setParameter before the block). Notes keep the host's order: one whose
// offset lies before the note ahead of it acts at that note's frame. Without buffers or frames (a
// host's parameter flush) everything acts at once.
vst3::tresult Processor::process(vst3::ProcessData &data) {
    changes_.start(data.inputParameterChanges);
    float *left = nullptr;
    float *right = nullptr;
    if (data.symbolicSampleSize == vst3::kSample32 && data.numOutputs > 0 && data.outputs != nullptr &&
        data.outputs[0].numChannels >= 2 && data.outputs[0].channelBuffers32 != nullptr) {
        left = data.outputs[0].channelBuffers32[0];
        right = data.outputs[0].channelBuffers32[1];
        data.outputs[0].silenceFlags = 0;
    }
    instrument_->beginBlock(left, right, std::max(data.numSamples, 0), OutputMode::Replace);

    vst3::IEventList *events = data.inputEvents;
    const vst3::int32 eventCount = events != nullptr ? events->getEventCount() : 0;
    vst3::int32 nextEvent = 0;
    vst3::int32 noteFrame = 0;  // the latest note's frame: no later note acts before it
    vst3::Event event{};
    bool pending = false;
    auto takeEvent = [&] {
        while (!pending && nextEvent < eventCount) {
            // Our one event bus is bus 0; an event for any other is not ours.
            if (events->getEvent(nextEvent++, event) != vst3::kResultOk || event.busIndex != 0) continue;
            noteFrame = std::max(event.sampleOffset, noteFrame);
            pending = true;
        }
        return pending;
    };
    for (;;) {
        const bool changeLeft = !changes_.empty();
        if (!takeEvent() && !changeLeft) break;
        if (changeLeft && (!pending || changes_.next().offset <= noteFrame)) {
            const Change change = changes_.next();
            changes_.pop();
            instrument_->renderUntil(change.offset);
            instrument_->setParameter(change.index, change.value);
            continue;
        }
        pending = false;
        unsigned char bytes[3];
        if (!midiOfEvent(event, bytes)) continue;
        instrument_->renderUntil(noteFrame);
        instrument_->playMidi(bytes, sizeof bytes);
    }
    instrument_->endBlock();
    reportProgramChange(data.outputParameterChanges);
    return vst3::kResultOk;
}

}  // namespace

vst3::FUnknown *createProcessor() {
    std::shared_ptr<Instrument> instrument(new (std::nothrow) Instrument);
    if (instrument == nullptr) return nullptr;
    auto *processor = new (std::nothrow) Processor(std::move(instrument));
    return processor != nullptr ? static_cast<vst3::IComponent *>(processor) : nullptr;
}

}  // namespace quorvane::vst3adapter
