/*
 * Presents a loaded Lv2Instance through the format-neutral instrument interface and runs the
 * plug-in's X11 editor beside it. For audio, process queues a block's events, runs the instance
 * once and leaves the result in the buffers that outputs returns. The editor works on that same
 * instance: what it writes becomes a port value or a queued atom, and open and idle push the
 * current values back to it. Closing an editor leaves its module loaded for the next opening, so
 * teardown has a fixed order: editor, then module, then instance.
 */
#include "hosting/lv2/lv2_instrument.h"

#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hosting/module_file.h"

namespace quorvane::hosting::lv2 {
namespace {

// Residence (the module never unloaded while the editor may run), long since dropped from the
// interface's headers but still required by older editors.
constexpr const char *kMakeResident = LV2_UI_PREFIX "makeResident";

// What the editor host gives an editor: the URID map, the parent window and resizing; the idle
// interface, which it calls when the editor has one; and residence, which it grants every editor
// (the features are empty flags).
constexpr const char *kEditorFeatures[] = {LV2_URID__map, LV2_UI__parent, LV2_UI__resize, LV2_UI__idleInterface,
                                           kMakeResident};

// The editor's module, opened at its first opening and closed with the instrument, as hosts keep
// it: an editor may keep state in its module that does not survive being unloaded and loaded again.
class EditorModule {
public:
    EditorModule() = default;
    EditorModule(const EditorModule &) = delete;
    EditorModule &operator=(const EditorModule &) = delete;
    ~EditorModule() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    // Once a load has succeeded, the same handle comes back whatever path is passed; a failed load
    // leaves the handle null, so the next call tries again. RTLD_NOW makes an unresolved symbol
    // fail here instead of in the middle of an editor call.
    void *open(const std::string &binary) {
        if (handle_ == nullptr) handle_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle_;
    }

private:
    void *handle_ = nullptr;
};

// One X11 editor of an LV2 plug-in, from instantiate to cleanup.
class Lv2EditorHost {
public:
    // Returns null on any failure. The feature and file checks come before the module is opened,
    // because dlopen already runs the binary's initialisers. An early return may drop a half-built
    // host: its handle_ is still null, so the destructor calls nothing in the editor.
    static std::unique_ptr<Lv2EditorHost> open(Lv2Instance &instrument, EditorModule &module, std::uintptr_t parent) {
        const Lv2Instance::X11Editor *editor = instrument.x11Editor();
        if (editor == nullptr || !unofferedEditorFeature(instrument).empty()) return nullptr;
        // The loader would wait on a FIFO and die inside a binary cut short.
        if (!hosting::moduleFileRefusal(editor->binary).empty()) return nullptr;
        auto self = std::unique_ptr<Lv2EditorHost>(new Lv2EditorHost(instrument));
        void *handle = module.open(editor->binary);
        if (handle == nullptr) return nullptr;
        auto entry = reinterpret_cast<const LV2UI_Descriptor *(*)(std::uint32_t)>(dlsym(handle, "lv2ui_descriptor"));
        // One module may hold several UIs, so the index is walked until the URI matches or a null
        // descriptor ends the list. If the wanted UI is second, entry(0) is passed over and
        // entry(1) is kept. A missing entry symbol skips the loop and ends in the null return
        // below.
        for (std::uint32_t index = 0; entry != nullptr; ++index) {
            const LV2UI_Descriptor *descriptor = entry(index);
            if (descriptor == nullptr) break;
            if (descriptor->URI != nullptr && editor->uri == descriptor->URI) {
                self->descriptor_ = descriptor;
                break;
            }
        }
        if (self->descriptor_ == nullptr) return nullptr;
        // The X11 window id itself travels in the data pointer; it is not an address to follow.
        self->parent_ = {LV2_UI__parent, reinterpret_cast<void *>(parent)};
        self->map_ = {LV2_URID__map, instrument.uridMapFeature()};
        // The editor can call this long after instantiate, so the structure is a member and its
        // handle is the heap-allocated host, which never moves. The callback just records the
        // wanted size for size() to report and answers 0 for success; no window is resized here.
        self->resize_ = {self.get(), [](LV2UI_Feature_Handle handle, int width, int height) {
                             auto &host = *static_cast<Lv2EditorHost *>(handle);
                             host.width_ = width;
                             host.height_ = height;
                             return 0;
                         }};
        self->resizeFeature_ = {LV2_UI__resize, &self->resize_};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        const LV2_Feature residentFeature{kMakeResident, nullptr};
        const LV2_Feature *const features[] = {&self->map_,  &self->parent_,   &self->resizeFeature_,
                                               &idleFeature, &residentFeature, nullptr};
        std::string pluginUri = instrument.uri();
        LV2UI_Widget widget = nullptr;
        // The host passes itself as the controller, which write receives back. An editor may write
        // while it is still being instantiated; that works because write uses just the two members
        // the constructor has already set.
        self->handle_ = self->descriptor_->instantiate(self->descriptor_, pluginUri.c_str(), editor->bundle.c_str(),
                                                       write, self.get(), &widget, features);
        if (self->handle_ == nullptr) return nullptr;
        // Both extension_data and the idle interface are optional. Without them idle_ stays null
        // and idle merely sends the port values.
        if (self->descriptor_->extension_data != nullptr) {
            self->idle_ =
                static_cast<const LV2UI_Idle_Interface *>(self->descriptor_->extension_data(LV2_UI__idleInterface));
        }
        // Gives the new editor the present values at once instead of leaving it on its own
        // defaults until the first idle.
        self->sendPortValues();
        return self;
    }

    // A set handle_ implies a set descriptor_, since instantiate is reached through it.
    ~Lv2EditorHost() {
        if (handle_ != nullptr) descriptor_->cleanup(handle_);
    }

    // False until the editor has asked for a positive size through the resize feature; width and
    // height are then left untouched.
    bool size(int &width, int &height) const {
        if (width_ <= 0 || height_ <= 0) return false;
        width = width_;
        height = height_;
        return true;
    }

    // Values go first, so that whatever the editor redraws in its idle call already reflects them.
    void idle() {
        sendPortValues();
        if (idle_ != nullptr && idle_->idle != nullptr) idle_->idle(handle_);
    }

private:
    explicit Lv2EditorHost(Lv2Instance &instrument)
        : instrument_(instrument), eventTransfer_(instrument.mapUri(LV2_ATOM__eventTransfer)) {}

    // Sends all control inputs and outputs, changed or not. Protocol 0 means a plain float, and
    // the value is a local that lives just for the call.
    void sendPortValues() {
        if (descriptor_->port_event == nullptr) return;
        for (const lv2::Lv2ControlInfo &control : instrument_.controls()) {
            // control() counts among the control inputs while port_event wants the port index. The
            // position comes from the element's address within the vector: if ports 0 to 2 are
            // audio and events and port 3 is the first control, that one is read as control 0 and
            // sent as port 3.
            const float value = instrument_.control(&control - instrument_.controls().data());
            descriptor_->port_event(handle_, control.port, sizeof value, 0, &value);
        }
        for (std::uint32_t port : instrument_.outputControlPorts()) {
            const float value = instrument_.outputControl(port);
            descriptor_->port_event(handle_, port, sizeof value, 0, &value);
        }
    }

    // Accepts two kinds of message, a float for a control port and an atom for the events port;
    // anything else is dropped without notice.
    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                      const void *buffer) {
        auto &self = *static_cast<Lv2EditorHost *>(controller);
        if (buffer == nullptr) return;
        if (protocol == 0 && size == sizeof(float)) {
            float value;
            std::memcpy(&value, buffer, sizeof value);
            self.instrument_.setPortControl(port, value);
        } else if (protocol == self.eventTransfer_ && port == self.instrument_.eventsPort() &&
                   size >= sizeof(LV2_Atom)) {
            const auto *atom = static_cast<const LV2_Atom *>(buffer);
            // The atom's own size field must fit in the bytes handed over: with its 8-byte header,
            // a body of 12 needs a size of at least 20. Frame 0 puts the atom at the start of the
            // next render.
            if (sizeof(LV2_Atom) + atom->size <= size) self.instrument_.queueAtom(0, atom->type, atom + 1, atom->size);
        }
    }

    Lv2Instance &instrument_;
    LV2_URID eventTransfer_;
    // Points into the editor's module, so it holds only while that module stays open.
    const LV2UI_Descriptor *descriptor_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    const LV2UI_Idle_Interface *idle_ = nullptr;
    LV2_Feature parent_{};
    LV2_Feature map_{};
    LV2UI_Resize resize_{};
    LV2_Feature resizeFeature_{};
    int width_ = 0;
    int height_ = 0;
};

class Lv2Instrument final : public host::HostedInstrument {
public:
    Lv2Instrument(std::unique_ptr<Lv2Instance> instrument, const host::InstanceSettings &settings)
        : instrument_(std::move(instrument)), settings_(settings) {}
    // The editor's cleanup may still write to the instance and runs code from the module, so it
    // goes before both.
    ~Lv2Instrument() override { editor_.reset(); }

    const host::InstanceSettings &settings() const override { return settings_; }
    std::vector<host::IdentityRow> identityRows() override {
        std::vector<host::IdentityRow> rows{
            {"format", "LV2"}, {"URI", instrument_->uri()}, {"name", instrument_->name()}};
        rows.push_back({"editor", instrument_->x11Editor() != nullptr ? instrument_->x11Editor()->uri : "(none)"});
        return rows;
    }
    std::int32_t outputCount() const override { return static_cast<std::int32_t>(instrument_->audioOutputs()); }

    std::int32_t parameterCount() const override { return static_cast<std::int32_t>(instrument_->controls().size()); }
    std::string parameterName(std::int32_t index) override {
        return valid(index) ? instrument_->controls()[static_cast<std::size_t>(index)].name : std::string();
    }
    // The label is the port's symbol, not a unit.
    std::string parameterLabel(std::int32_t index) override {
        return valid(index) ? instrument_->controls()[static_cast<std::size_t>(index)].symbol : std::string();
    }
    // A value of 0.5 gives "0.500000"; snprintf cuts a text longer than 31 characters.
    std::string parameterDisplay(std::int32_t index) override {
        if (!valid(index)) return {};
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", static_cast<double>(parameter(index)));
        return text;
    }
    float parameter(std::int32_t index) override {
        return valid(index) ? instrument_->control(static_cast<std::size_t>(index)) : 0.0f;
    }
    void setParameter(std::int32_t index, float value) override {
        if (valid(index)) instrument_->setControl(static_cast<std::size_t>(index), value);
    }

    std::vector<std::string> presetNames() override {
        std::vector<std::string> names;
        for (const auto &preset : instrument_->presets()) names.push_back(preset.label);
        return names;
    }
    // Labels need not be unique: the first preset with this name wins, in the order presetNames
    // lists them.
    bool loadPreset(const std::string &name) override {
        for (const auto &preset : instrument_->presets())
            if (preset.label == name) return instrument_->loadPreset(preset.uri);
        return false;
    }

    void start() override { instrument_->activate(); }
    void stop() override { instrument_->deactivate(); }
    // Events with a negative frame are skipped, as the cast would turn them into huge positions. A
    // negative frame count runs as 0, which still empties the queue. The channel pointers are null
    // because callers read the audio through outputs().
    void process(std::span<const host::BlockEvent> events, std::int32_t frames) override {
        for (const host::BlockEvent &event : events) {
            if (event.frame >= 0)
                instrument_->queueMidi(static_cast<std::uint32_t>(event.frame), event.bytes.data(), event.size);
        }
        instrument_->render(frames > 0 ? static_cast<std::uint32_t>(frames) : 0, nullptr, nullptr);
    }
    const float *const *outputs() const override { return instrument_->outputChannels(); }
    std::string hostRequests() const override { return "none"; }

    bool hasEditor() const override { return instrument_->x11Editor() != nullptr; }
    bool editorSize(int &width, int &height) override { return editor_ != nullptr && editor_->size(width, height); }
    // The old editor is closed before the new one is built, so two never exist together, and a
    // failed opening leaves none.
    bool openEditor(std::uintptr_t parent) override {
        editor_.reset();
        editor_ = Lv2EditorHost::open(*instrument_, editorModule_, parent);
        return editor_ != nullptr;
    }
    void idleEditor() override {
        if (editor_ != nullptr) editor_->idle();
    }
    void closeEditor() override { editor_.reset(); }

private:
    bool valid(std::int32_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < instrument_->controls().size();
    }

    // Declared first and so destroyed last: the editor holds a reference to it.
    std::unique_ptr<Lv2Instance> instrument_;
    host::InstanceSettings settings_;
    // Declared before the editor, so that the editor is cleaned up before its module goes.
    EditorModule editorModule_;
    std::unique_ptr<Lv2EditorHost> editor_;
};

}  // namespace

// Empty also when there is no editor at all, so a caller must test for that case separately, as
// Lv2EditorHost::open does.
std::string unofferedEditorFeature(const Lv2Instance &instrument) {
    const Lv2Instance::X11Editor *editor = instrument.x11Editor();
    if (editor == nullptr) return {};
    for (const std::string &feature : editor->requiredFeatures) {
        if (std::none_of(std::begin(kEditorFeatures), std::end(kEditorFeatures),
                         [&feature](const char *offered) { return feature == offered; })) {
            return feature;
        }
    }
    return {};
}

// Takes ownership of the instance. The settings are stored and reported back as given, not checked
// against those it was loaded with.
std::unique_ptr<host::HostedInstrument> hostLv2Instrument(std::unique_ptr<Lv2Instance> instrument,
                                                          const host::InstanceSettings &settings) {
    return std::make_unique<Lv2Instrument>(std::move(instrument), settings);
}

std::unique_ptr<host::HostedInstrument> openLv2Instrument(const std::string &path, const std::string &id,
                                                          const host::InstanceSettings &settings, std::string &error) {
    // Tested before the cast to unsigned, where -1 would become a block size of 4294967295.
    if (settings.blockSize <= 0) {
        error = "the block size must be positive";
        return nullptr;
    }
    auto instrument =
        Lv2Instance::load(path, {settings.sampleRate, static_cast<std::uint32_t>(settings.blockSize)}, error, id);
    if (instrument == nullptr) return nullptr;
    return std::make_unique<Lv2Instrument>(std::move(instrument), settings);
}

}  // namespace quorvane::hosting::lv2
