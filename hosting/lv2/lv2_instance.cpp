/*
 * Loads an LV2 plug-in through lilv, gives its ports buffers and runs it block by block. Loading
 * finds the plug-in in a bundle or by URI, builds the option and feature tables, instantiates,
 * connects the ports and activates, in that order, with stderr caught meanwhile. After that,
 * control setters write straight into the port buffers, and queued events gather in one atom input
 * until render() runs the block, copies the audio out and empties the event inputs. Saved states
 * and presets set controls through the same buffers. The plug-in keeps pointers into Impl, which
 * therefore stays at one address.
 */
#include "hosting/lv2/lv2_instance.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_map>

#include "hosting/lv2/lilv_messages.h"
#include "hosting/lv2/lv2_worker.h"
#include "hosting/module_file.h"

namespace quorvane::hosting::lv2 {
namespace {

// Room for a few thousand short events per block; a block with more drops the rest.
constexpr std::uint32_t kSequenceCapacity = 64 * 1024;

// Owns a lilv node and frees it.
struct Node {
    // May be null, when lilv could not make the node; lilv_node_free accepts that.
    LilvNode *node;
    explicit Node(LilvNode *made) : node(made) {}
    ~Node() { lilv_node_free(node); }
    // A copy would free the same node twice.
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    operator const LilvNode *() const { return node; }
};

// Numbers URIs from 1 in the order they are first asked for, leaving 0 for "no URI" as LV2 has it.
// Id n is kept at uris_[n - 1], so entries can't be removed or reordered without changing the
// meaning of ids the plug-in already holds.
class UridMap {
public:
    LV2_URID map(const char *uri) {
        if (uri == nullptr) return 0;
        auto found = ids_.find(uri);
        if (found != ids_.end()) return found->second;
        uris_.emplace_back(uri);
        // Read after the push, so the first URI gets 1 and not 0.
        const auto id = static_cast<LV2_URID>(uris_.size());
        ids_.emplace(uris_.back(), id);
        return id;
    }
    const char *unmap(LV2_URID id) const { return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr; }

    // LV2 calls plain C functions, so the object travels as the handle that Impl stores beside
    // each callback.
    static LV2_URID mapCallback(LV2_URID_Map_Handle handle, const char *uri) {
        return static_cast<UridMap *>(handle)->map(uri);
    }
    static const char *unmapCallback(LV2_URID_Unmap_Handle handle, LV2_URID id) {
        return static_cast<UridMap *>(handle)->unmap(id);
    }

private:
    std::unordered_map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
};

// Decides which part of a PortBuffer the plug-in is connected to: the samples for audio and Cv,
// the single float for controls, the sequence for atoms, and a null pointer for Unconnected.
enum class PortKind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn, AtomOut, Cv, Unconnected };

// The storage behind one port; only the member its kind calls for is sized. After connectPorts the
// plug-in holds these addresses, so neither these vectors nor Impl::ports may be resized while the
// instance lives.
struct PortBuffer {
    PortKind kind = PortKind::Unconnected;
    float control = 0.0f;
    std::vector<float> audio;
    std::vector<std::uint64_t> atom;  // 8-byte aligned, as atoms are
};

// Why a file the plug-in's description names cannot be read as one, or nothing. lilv would wait
// forever on a FIFO, and the loader dies inside a binary cut short. A Turtle file that is missing
// lilv passes over itself, with a word of its own.
std::string namedFileRefusal(const LilvNode *uri, bool binary) {
    if (uri == nullptr || !lilv_node_is_uri(uri)) return {};
    char *parsed = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
    // A URI that is not a local file has no path to check and counts as no refusal.
    if (parsed == nullptr) return {};
    const std::string path = parsed;
    lilv_free(parsed);
    std::error_code status;
    // symlink_status looks at the link itself, so a dangling link counts as present and goes on to
    // the check below. A missing binary, unlike missing Turtle, goes on as well.
    if (!binary && !std::filesystem::exists(std::filesystem::symlink_status(path, status))) return {};
    const std::string refusal = binary ? hosting::moduleFileRefusal(path) : hosting::regularFileRefusal(path);
    return refusal.empty() ? refusal : path + ": " + refusal;
}

// Gives an absolute path with a closing slash, which lilv expects of a bundle; lilv_new_file_uri
// turns it into a URI afterwards. From /work, "synth.lv2" and "synth.lv2/" both become
// "/work/synth.lv2/".
std::string directoryUri(const std::string &path) {
    std::error_code ignored;
    std::string absolute = std::filesystem::absolute(path, ignored).lexically_normal().string();
    if (absolute.empty() || absolute.back() != '/') absolute += '/';
    return absolute;
}

}  // namespace

// Holds all that a loaded plug-in points into. The map, the features and the options refer to
// sibling members by address, so an Impl must not be copied or moved; it is made on the heap and
// passed on by its unique_ptr.
struct Lv2Instance::Impl {
    Lv2Settings settings;
    LilvWorld *world = nullptr;
    const LilvPlugin *plugin = nullptr;
    LilvInstance *instance = nullptr;
    std::string uri;
    std::string name;

    UridMap uridMap;
    LV2_URID_Map map{&uridMap, UridMap::mapCallback};
    LV2_URID_Unmap unmap{&uridMap, UridMap::unmapCallback};
    // The option table points at these members instead of holding copies, so they must outlive the
    // instance and keep the four-byte types the options declare.
    std::int32_t minBlock = 0;
    std::int32_t maxBlock = 0;
    std::int32_t nominalBlock = 0;
    std::int32_t sequenceSize = static_cast<std::int32_t>(kSequenceCapacity);
    float sampleRate = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    Lv2Worker worker;
    std::vector<const LV2_Feature *> features;

    std::vector<PortBuffer> ports;
    // Port indices in port order; outputChannels holds the matching buffers in the same order.
    std::vector<std::uint32_t> audioOutputs;
    std::vector<const float *> outputChannels;
    // Tells whether the plug-in is between activate and deactivate, so that the two calls stay
    // paired.
    bool active = false;
    bool hasEditor = false;
    X11Editor editor;
    // Control inputs in port order. A position in this list is not a port index: after two audio
    // ports, control 0 sits on port 2.
    std::vector<Lv2ControlInfo> controls;
    // The port that receives queued events, or -1 for none. It is wider than a port index so that
    // -1 can't collide with one.
    std::int64_t midiPort = -1;
    const LV2_Options_Interface *optionsInterface = nullptr;

    LV2_URID midiEvent = 0;
    LV2_URID atomSequence = 0;
    LV2_URID atomChunk = 0;
    LV2_URID atomFloat = 0;
    LV2_URID atomInt = 0;

    // The order matters: LV2 wants an active instance deactivated before it is freed, and the
    // instance goes before the world that holds the plug-in's description. A load that failed
    // halfway comes through here too, hence the null checks.
    ~Impl() {
        if (instance != nullptr) {
            if (active) lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        if (world != nullptr) lilv_world_free(world);
    }

    // Valid for atom ports only, since the other kinds leave this vector empty.
    LV2_Atom_Sequence *sequence(std::uint32_t port) {
        return reinterpret_cast<LV2_Atom_Sequence *>(ports[port].atom.data());
    }
    std::uint32_t atomCapacity(std::uint32_t port) const {
        return static_cast<std::uint32_t>(ports[port].atom.size() * sizeof(std::uint64_t));
    }

    // Writes an empty sequence. An atom's size leaves out its own 8-byte header but counts the
    // sequence body's 8 bytes of unit and padding, so "empty" is 8 and not 0.
    void clearInputSequence(std::uint32_t port) {
        LV2_Atom_Sequence *seq = sequence(port);
        seq->atom.type = atomSequence;
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    // Tells the plug-in how much room it has: a chunk whose size is the capacity without the atom
    // header, 65536 - 8 = 65528 bytes. The plug-in replaces this header with its own output, so it
    // has to be written again before each run.
    void prepareOutputSequence(std::uint32_t port) {
        LV2_Atom_Sequence *seq = sequence(port);
        seq->atom.type = atomChunk;
        seq->atom.size = atomCapacity(port) - static_cast<std::uint32_t>(sizeof(LV2_Atom));
    }

    bool findPlugin(const std::string &given, const std::string &id, std::string &error);
    std::string unofferedFeature() const;
    void findEditor();
    bool connectPorts(std::string &error);
};

// Sets plugin, which the world owns, or fills error and returns false. A directory is taken as a
// bundle and anything else as a URI. The files named by the plug-in's description are checked
// before this returns, because lilv opens them later without such checks.
bool Lv2Instance::Impl::findPlugin(const std::string &given, const std::string &id, std::string &error) {
    std::error_code ignored;
    // A path that does not exist or cannot be examined is simply no directory, and goes on as a
    // URI.
    if (std::filesystem::is_directory(given, ignored)) {
        const std::string manifest = (std::filesystem::path(given) / "manifest.ttl").string();
        if (const std::string refusal = hosting::regularFileRefusal(manifest); !refusal.empty()) {
            error = "cannot load the LV2 bundle " + given + ": its manifest.ttl is " + refusal;
            return false;
        }
        const std::string bundle = directoryUri(given);
        // Bundles the plug-in's Turtle refers to (the LV2 specifications themselves) come from
        // the usual places; the bundle given is then read on top of them.
        lilv_world_load_specifications(world);
        lilv_world_load_plugin_classes(world);
        Node bundleUri(lilv_new_file_uri(world, nullptr, bundle.c_str()));
        lilv_world_load_bundle(world, bundleUri);
        const LilvPlugins *all = lilv_world_get_all_plugins(world);
        LILV_FOREACH(plugins, i, all) {
            const LilvPlugin *candidate = lilv_plugins_get(all, i);
            // Only plug-ins of the given bundle count. Without an id the first one in lilv's order
            // is taken; with one, the URI must match exactly.
            if (lilv_node_equals(lilv_plugin_get_bundle_uri(candidate), bundleUri) &&
                (id.empty() || id == lilv_node_as_uri(lilv_plugin_get_uri(candidate)))) {
                plugin = candidate;
                break;
            }
        }
        if (plugin == nullptr) error = "no LV2 plug-in " + (id.empty() ? "" : id + " ") + "in the bundle " + given;
    } else {
        // A URI already names a single plug-in, so an id may only repeat it.
        if (!id.empty() && id != given) {
            error = "the LV2 plug-in " + given + " is named by its URI, and --plugin-id " + id + " names another";
            return false;
        }
        lilv_world_load_all(world);
        Node pluginUri(lilv_new_uri(world, given.c_str()));
        // A name lilv makes no URI of skips the lookup and ends in the same error as an unknown
        // URI.
        if (pluginUri.node != nullptr) plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
        if (plugin == nullptr)
            error = "no LV2 plug-in with the URI " + given + " (nor a bundle directory of that name)";
    }
    if (plugin == nullptr) return false;
    // The files lilv reads next: the plug-in's Turtle, then its binary.
    const LilvNodes *data = lilv_plugin_get_data_uris(plugin);
    LILV_FOREACH(nodes, i, data) {
        if (const std::string refusal = namedFileRefusal(lilv_nodes_get(data, i), false); !refusal.empty()) {
            error = "cannot load the LV2 plug-in " + given + ": " + refusal;
            return false;
        }
    }
    if (const std::string refusal = namedFileRefusal(lilv_plugin_get_library_uri(plugin), true); !refusal.empty()) {
        error = "cannot load the LV2 plug-in " + given + ": " + refusal;
        return false;
    }
    return true;
}

// Keeps the first X11 editor whose binary and bundle are both local files. Finding none is no
// failure: hasEditor stays false and the plug-in loads without one.
void Lv2Instance::Impl::findEditor() {
    Node x11(lilv_new_uri(world, "http://lv2plug.in/ns/extensions/ui#X11UI"));
    LilvUIs *uis = lilv_plugin_get_uis(plugin);
    LILV_FOREACH(uis, i, uis) {
        const LilvUI *ui = lilv_uis_get(uis, i);
        if (!lilv_ui_is_a(ui, x11)) continue;
        char *binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char *bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        if (binary != nullptr && bundle != nullptr) {
            // The strings are copied here, because the UI collection and the parsed paths are
            // freed below.
            editor = {lilv_node_as_uri(lilv_ui_get_uri(ui)), binary, bundle, {}};
            Node required(lilv_new_uri(world, LV2_CORE__requiredFeature));
            // What the editor requires is read as statements about its URI and only recorded; an
            // editor is not turned away here for what it needs.
            LilvNodes *features = lilv_world_find_nodes(world, lilv_ui_get_uri(ui), required, nullptr);
            LILV_FOREACH(nodes, f, features) {
                const LilvNode *feature = lilv_nodes_get(features, f);
                if (lilv_node_is_uri(feature)) editor.requiredFeatures.emplace_back(lilv_node_as_uri(feature));
            }
            lilv_nodes_free(features);
            hasEditor = true;
        }
        // Reached whether or not this UI was taken, so a UI with only one usable path leaks
        // nothing.
        lilv_free(binary);
        lilv_free(bundle);
        if (hasEditor) break;
    }
    lilv_uis_free(uis);
}

// The first feature the plug-in requires that is not among those given at instantiation.
std::string Lv2Instance::Impl::unofferedFeature() const {
    std::string missing;
    LilvNodes *required = lilv_plugin_get_required_features(plugin);
    LILV_FOREACH(nodes, i, required) {
        const char *uri = lilv_node_as_uri(lilv_nodes_get(required, i));
        // The list ends in a null entry, as LV2 demands, which must be passed over before a URI is
        // read.
        const bool offered = std::any_of(features.begin(), features.end(), [uri](const LV2_Feature *feature) {
            return feature != nullptr && uri != nullptr && std::strcmp(feature->URI, uri) == 0;
        });
        if (!offered && missing.empty()) missing = uri != nullptr ? uri : "(a feature with no URI)";
    }
    lilv_nodes_free(required);
    return missing;
}

// Works in two passes: the first classifies the ports and sizes their buffers, the second hands
// the addresses to the plug-in. A port that can't be served therefore ends the load before
// anything is connected. The instance must already exist.
bool Lv2Instance::Impl::connectPorts(std::string &error) {
    Node audioClass(lilv_new_uri(world, LV2_CORE__AudioPort));
    Node controlClass(lilv_new_uri(world, LV2_CORE__ControlPort));
    Node cvClass(lilv_new_uri(world, LV2_CORE__CVPort));
    Node atomClass(lilv_new_uri(world, LV2_ATOM__AtomPort));
    Node inputClass(lilv_new_uri(world, LV2_CORE__InputPort));
    Node outputClass(lilv_new_uri(world, LV2_CORE__OutputPort));
    Node optional(lilv_new_uri(world, LV2_CORE__connectionOptional));
    Node midiSupport(lilv_new_uri(world, LV2_MIDI__MidiEvent));

    const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
    // Sized once, up front, so that the addresses of the control values stay put.
    ports.resize(count);
    for (std::uint32_t index = 0; index < count; ++index) {
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, index);
        PortBuffer &buffer = ports[index];
        const bool input = lilv_port_is_a(plugin, port, inputClass);
        const bool output = lilv_port_is_a(plugin, port, outputClass);
        if (lilv_port_is_a(plugin, port, audioClass) && (input || output)) {
            buffer.kind = input ? PortKind::AudioIn : PortKind::AudioOut;
            buffer.audio.assign(settings.blockSize, 0.0f);
            if (output) audioOutputs.push_back(index);
        } else if (lilv_port_is_a(plugin, port, cvClass)) {
            buffer.kind = PortKind::Cv;
            buffer.audio.assign(settings.blockSize, 0.0f);
        } else if (lilv_port_is_a(plugin, port, controlClass) && (input || output)) {
            buffer.kind = input ? PortKind::ControlIn : PortKind::ControlOut;
            if (input) {
                LilvNode *def = nullptr;
                LilvNode *min = nullptr;
                LilvNode *max = nullptr;
                lilv_port_get_range(plugin, port, &def, &min, &max);
                // Takes over the node and frees it, so each of the three may be read just once.
                auto read = [](LilvNode *node, float otherwise) {
                    const float value = node != nullptr ? lilv_node_as_float(node) : otherwise;
                    lilv_node_free(node);
                    return value;
                };
                const float minimum = read(min, 0.0f);
                const float maximum = read(max, 1.0f);
                // Read last because the minimum is its fallback. A port that states only a maximum
                // of 10 gets the range 0 to 10 and starts at 0.
                buffer.control = read(def, minimum);
                LilvNode *portName = lilv_port_get_name(plugin, port);
                controls.push_back({index, lilv_node_as_string(lilv_port_get_symbol(plugin, port)),
                                    portName != nullptr ? lilv_node_as_string(portName) : "", minimum, maximum,
                                    buffer.control});
                lilv_node_free(portName);
            }
        } else if (lilv_port_is_a(plugin, port, atomClass) && (input || output)) {
            buffer.kind = input ? PortKind::AtomIn : PortKind::AtomOut;
            buffer.atom.assign(kSequenceCapacity / sizeof(std::uint64_t), 0);
            // The first atom input that takes MIDI gets the queued events; further ones are handed
            // an empty sequence each block.
            if (input && midiPort < 0 && lilv_port_supports_event(plugin, port, midiSupport)) midiPort = index;
        } else if (lilv_port_has_property(plugin, port, optional)) {
            buffer.kind = PortKind::Unconnected;
        } else {
            error = "port " + std::to_string(index) + " of " + uri + " is of a kind this host cannot connect";
            return false;
        }
    }
    for (std::uint32_t index = 0; index < count; ++index) {
        PortBuffer &buffer = ports[index];
        switch (buffer.kind) {
        case PortKind::AudioIn:
        case PortKind::AudioOut:
        case PortKind::Cv:
            lilv_instance_connect_port(instance, index, buffer.audio.data());
            break;
        case PortKind::ControlIn:
        case PortKind::ControlOut:
            lilv_instance_connect_port(instance, index, &buffer.control);
            break;
        case PortKind::AtomIn:
            // render() empties the inputs after a run, so the first block relies on this one.
            clearInputSequence(index);
            lilv_instance_connect_port(instance, index, buffer.atom.data());
            break;
        case PortKind::AtomOut:
            prepareOutputSequence(index);
            lilv_instance_connect_port(instance, index, buffer.atom.data());
            break;
        case PortKind::Unconnected:
            lilv_instance_connect_port(instance, index, nullptr);
            break;
        }
    }
    return true;
}

Lv2Instance::Lv2Instance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr can destroy an Impl only where its type is complete.
Lv2Instance::~Lv2Instance() = default;

namespace {

// The plug-in found, instantiated, connected and activated; null, with `error`, when it cannot be.
std::unique_ptr<Lv2Instance::Impl> instantiated(const std::string &given, const Lv2Settings &settings,
                                                std::string &error, const std::string &id, Lv2LoadReport *report) {
    using Impl = Lv2Instance::Impl;
    // Written as a negation so that NaN is refused too: no comparison with it is true.
    if (!(settings.sampleRate > 0.0) || settings.blockSize == 0) {
        error = "the sample rate and the block size must be positive";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->world = lilv_world_new();
    if (impl->world == nullptr) {
        error = "lilv cannot start";
        return nullptr;
    }
    const auto readingStarts = std::chrono::steady_clock::now();
    const bool found = impl->findPlugin(given, id, error);
    // Covers only the finding and checking of the plug-in, and is reported even when that failed.
    report->readingTime = std::chrono::steady_clock::now() - readingStarts;
    if (!found) return nullptr;
    impl->uri = lilv_node_as_uri(lilv_plugin_get_uri(impl->plugin));
    if (LilvNode *name = lilv_plugin_get_name(impl->plugin)) {
        impl->name = lilv_node_as_string(name);
        lilv_node_free(name);
    }

    Impl &self = *impl;
    // These come first because the options below use the type ids. In a fresh map they get 1 to 5
    // in this order, so atomFloat is 4 and atomInt is 5.
    self.midiEvent = self.uridMap.map(LV2_MIDI__MidiEvent);
    self.atomSequence = self.uridMap.map(LV2_ATOM__Sequence);
    self.atomChunk = self.uridMap.map(LV2_ATOM__Chunk);
    self.atomFloat = self.uridMap.map(LV2_ATOM__Float);
    self.atomInt = self.uridMap.map(LV2_ATOM__Int);
    // render() may pass any count up to blockSize, so no larger minimum can be promised.
    self.minBlock = 0;
    self.maxBlock = static_cast<std::int32_t>(settings.blockSize);
    self.nominalBlock = static_cast<std::int32_t>(settings.blockSize);
    self.sampleRate = static_cast<float>(settings.sampleRate);
    // The one size serves both types used here, as an int32 and a float are four bytes each. The
    // value is stored as a pointer, so only members of Impl may be passed.
    auto option = [&](const char *key, std::uint32_t type, const void *value) {
        self.options.push_back({LV2_OPTIONS_INSTANCE, 0, self.uridMap.map(key), sizeof(std::int32_t), type, value});
    };
    option(LV2_BUF_SIZE__minBlockLength, self.atomInt, &self.minBlock);
    option(LV2_BUF_SIZE__maxBlockLength, self.atomInt, &self.maxBlock);
    option(LV2_BUF_SIZE__nominalBlockLength, self.atomInt, &self.nominalBlock);
    option(LV2_BUF_SIZE__sequenceSize, self.atomInt, &self.sequenceSize);
    option(LV2_PARAMETERS__sampleRate, self.atomFloat, &self.sampleRate);
    // An entry with key 0 and no value ends the list.
    self.options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    // Taken after the last push, since a growing vector would move the entries.
    self.optionsFeature.data = self.options.data();
    self.features = {&self.mapFeature,     &self.unmapFeature,    &self.optionsFeature,
                     &self.boundedFeature, self.worker.feature(), nullptr};
    // A plug-in may count on what it requires being there: it is refused rather than handed less.
    report->unofferedFeature = self.unofferedFeature();
    // This has to come before instantiation, and after the feature list is filled, which is what
    // the requirements are compared with.
    if (!report->unofferedFeature.empty()) {
        error = "the LV2 plug-in " + self.uri + " requires the feature " + report->unofferedFeature +
                ", which is not offered here";
        return nullptr;
    }

    self.instance = lilv_plugin_instantiate(self.plugin, settings.sampleRate, self.features.data());
    if (self.instance == nullptr) {
        error = "the LV2 plug-in " + self.uri + " refused to be instantiated at " +
                std::to_string(static_cast<long long>(settings.sampleRate)) + " Hz";
        return nullptr;
    }
    if (!self.connectPorts(error)) return nullptr;
    if (self.audioOutputs.empty() && settings.needsAudio) {
        error = "the LV2 plug-in " + self.uri + " has no audio output";
        return nullptr;
    }
    // Null when the plug-in has no options interface; setSampleRate() then answers false.
    self.optionsInterface = static_cast<const LV2_Options_Interface *>(
        lilv_instance_get_extension_data(self.instance, LV2_OPTIONS__interface));
    // The worker's feature had to be offered before there was an instance, so the two can be tied
    // together only now.
    self.worker.attach(self.instance);
    // The buffers have their final size by now, so these pointers hold for the life of the
    // instance.
    for (std::uint32_t port : self.audioOutputs) self.outputChannels.push_back(self.ports[port].audio.data());
    self.findEditor();
    // Last, once the ports are connected. The failures above leave active false, and ~Impl then
    // frees the instance without deactivating it.
    lilv_instance_activate(self.instance);
    self.active = true;
    return impl;
}

}  // namespace

std::unique_ptr<Lv2Instance> Lv2Instance::load(const std::string &given, const Lv2Settings &settings,
                                               std::string &error, const std::string &id, Lv2LoadReport *report) {
    Lv2LoadReport ignoredReport;
    // With a report of its own to fall back on, the code below can write to it unconditionally.
    if (report == nullptr) report = &ignoredReport;
    *report = {};
    // Begins before lilv starts, so that complaints about reading the bundle are caught as well.
    LilvMessages messages;
    auto impl = instantiated(given, settings, error, id, report);
    // On success this adds an empty string, and what was caught goes on to stderr. On failure the
    // phrase lands behind the reason, as in "... has no audio output (lilv: A; B)".
    error += messages.end(impl == nullptr);
    if (impl == nullptr) return nullptr;
    return std::unique_ptr<Lv2Instance>(new Lv2Instance(std::move(impl)));
}

const std::string &Lv2Instance::uri() const {
    return impl_->uri;
}
const std::string &Lv2Instance::name() const {
    return impl_->name;
}
std::uint32_t Lv2Instance::audioOutputs() const {
    return static_cast<std::uint32_t>(impl_->audioOutputs.size());
}
const std::vector<Lv2ControlInfo> &Lv2Instance::controls() const {
    return impl_->controls;
}
// One pointer for each audio output, to blockSize samples that the next render() overwrites.
const float *const *Lv2Instance::outputChannels() const {
    return impl_->outputChannels.data();
}

// Fills whole buffers, so after the next render() the value still stands in the samples the
// plug-in left unwritten.
void Lv2Instance::fillOutputs(float value) {
    for (std::uint32_t port : impl_->audioOutputs)
        std::fill(impl_->ports[port].audio.begin(), impl_->ports[port].audio.end(), value);
}

// Works without a loaded instance: a directory is listed as it is, while a URI is looked up in a
// temporary world to find its bundle.
std::vector<std::string> Lv2Instance::bundleTurtle(const std::string &plugin, std::string &error) {
    std::error_code ignored;
    std::string bundle = plugin;
    if (!std::filesystem::is_directory(plugin, ignored)) {
        LilvWorld *world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode *uri = lilv_new_uri(world, plugin.c_str());
        const LilvPlugin *found =
            uri != nullptr ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri) : nullptr;
        char *path = found != nullptr
                         ? lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(found)), nullptr)
                         : nullptr;
        // Copied before the path and the world are freed.
        bundle = path != nullptr ? path : "";
        lilv_free(path);
        lilv_node_free(uri);
        lilv_world_free(world);
        if (bundle.empty()) {
            error = "no LV2 plug-in with the URI " + plugin;
            return {};
        }
    }
    std::vector<std::string> files;
    // With an error code, a directory that can't be read yields no entries instead of throwing,
    // and ends in the error below.
    for (const auto &entry : std::filesystem::directory_iterator(bundle, ignored)) {
        if (entry.path().extension() == ".ttl") files.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes the answer repeatable.
    std::sort(files.begin(), files.end());
    if (files.empty()) error = "the bundle " + bundle + " holds no Turtle file";
    return files;
}

// load() hands the plug-in over already active, so this matters only after deactivate(); a
// repeated call does nothing.
void Lv2Instance::activate() {
    if (!impl_->active) lilv_instance_activate(impl_->instance);
    impl_->active = true;
}

void Lv2Instance::deactivate() {
    if (impl_->active) lilv_instance_deactivate(impl_->instance);
    impl_->active = false;
}

// Null when no usable X11 editor was found. The pointer leads into Impl and lasts as long as this
// object.
const Lv2Instance::X11Editor *Lv2Instance::x11Editor() const {
    return impl_->hasEditor ? &impl_->editor : nullptr;
}

void *Lv2Instance::uridMapFeature() {
    // This is the LV2_URID_Map itself, what a feature's data points to, and not an LV2_Feature.
    // Ids obtained through it agree with those the plug-in was given.
    return &impl_->map;
}

// Takes a port index, where setControl() takes a position in controls(). Anything but a control
// input is refused, and the value is stored without being held to the port's range.
bool Lv2Instance::setPortControl(std::uint32_t port, float value) {
    if (port >= impl_->ports.size() || impl_->ports[port].kind != PortKind::ControlIn) return false;
    impl_->ports[port].control = value;
    return true;
}

std::vector<std::uint32_t> Lv2Instance::outputControlPorts() const {
    std::vector<std::uint32_t> found;
    for (std::uint32_t port = 0; port < impl_->ports.size(); ++port) {
        if (impl_->ports[port].kind == PortKind::ControlOut) found.push_back(port);
    }
    return found;
}

std::uint32_t Lv2Instance::eventsPort() const {
    // Without an event port the answer is the largest 32-bit value, 4294967295.
    return impl_->midiPort < 0 ? static_cast<std::uint32_t>(-1) : static_cast<std::uint32_t>(impl_->midiPort);
}

bool Lv2Instance::setControl(std::size_t control, float value) {
    if (control >= impl_->controls.size()) return false;
    // Controls list only control inputs, so the kind needs no check. The plug-in reads this very
    // float on its next run.
    impl_->ports[impl_->controls[control].port].control = value;
    return true;
}

float Lv2Instance::control(std::size_t control) const {
    // NaN marks a position that does not exist, since any ordinary number could be a real value.
    if (control >= impl_->controls.size()) return std::numeric_limits<float>::quiet_NaN();
    return impl_->ports[impl_->controls[control].port].control;
}

float Lv2Instance::outputControl(std::uint32_t port) const {
    if (port >= impl_->ports.size() || impl_->ports[port].kind != PortKind::ControlOut) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return impl_->ports[port].control;
}

std::uint32_t Lv2Instance::mapUri(const char *uri) {
    return impl_->uridMap.map(uri);
}

// Appends an event for the next render(), or returns false and leaves the sequence as it was when
// there is no event port or no room. LV2 wants a sequence in time order and nothing is sorted
// here, so callers must queue with frames that never go back.
bool Lv2Instance::queueAtom(std::uint32_t frame, std::uint32_t type, const void *body, std::uint32_t size) {
    if (impl_->midiPort < 0) return false;
    const auto port = static_cast<std::uint32_t>(impl_->midiPort);
    LV2_Atom_Sequence *seq = impl_->sequence(port);
    // Events start on 8-byte boundaries, so the body is rounded up: a 3-byte MIDI message takes 16
    // + 8 = 24 bytes. With 16 bytes of headers in 65536, 65520 / 24 = 2730 such messages fit in a
    // block.
    const std::uint32_t needed = static_cast<std::uint32_t>(sizeof(LV2_Atom_Event)) + lv2_atom_pad_size(size);
    if (sizeof(LV2_Atom) + seq->atom.size + needed > impl_->atomCapacity(port)) return false;
    // The size counts from the start of the body, so it is also the offset of the free space: 8 in
    // an empty sequence, 32 after one short MIDI message.
    auto *event = reinterpret_cast<LV2_Atom_Event *>(reinterpret_cast<char *>(&seq->body) + seq->atom.size);
    event->time.frames = frame;
    event->body.type = type;
    // The event keeps its true size, 3 for that message, while the sequence grows by the padded
    // 24.
    event->body.size = size;
    std::memcpy(LV2_ATOM_BODY(&event->body), body, size);
    seq->atom.size += needed;
    return true;
}

bool Lv2Instance::queueMidi(std::uint32_t frame, const unsigned char *bytes, std::uint32_t size) {
    return queueAtom(frame, impl_->midiEvent, bytes, size);
}

// Runs one block of at most blockSize frames: asked for 1024 with blocks of 512, it renders 512
// and leaves the rest of left and right alone. Either pointer may be null to skip that side.
void Lv2Instance::render(std::uint32_t frames, float *left, float *right) {
    Impl &self = *impl_;
    const std::uint32_t count = frames < self.settings.blockSize ? frames : self.settings.blockSize;
    for (std::uint32_t index = 0; index < self.ports.size(); ++index) {
        // The last run left the plug-in's own output header here, which would tell it the wrong
        // amount of room.
        if (self.ports[index].kind == PortKind::AtomOut) self.prepareOutputSequence(index);
    }
    lilv_instance_run(self.instance, count);
    self.worker.deliverResponses();
    if (self.audioOutputs.empty()) {
        if (left != nullptr) std::fill(left, left + count, 0.0f);
        if (right != nullptr) std::fill(right, right + count, 0.0f);
    } else {
        const std::vector<float> &first = self.ports[self.audioOutputs[0]].audio;
        // A single output goes to both sides; of more than two, the first two are copied.
        const std::vector<float> &second = self.ports[self.audioOutputs[self.audioOutputs.size() > 1 ? 1 : 0]].audio;
        if (left != nullptr) std::memcpy(left, first.data(), count * sizeof(float));
        if (right != nullptr) std::memcpy(right, second.data(), count * sizeof(float));
    }
    for (std::uint32_t index = 0; index < self.ports.size(); ++index) {
        // Emptied after the run, so that events play once and those queued from now on belong to
        // the next block.
        if (self.ports[index].kind == PortKind::AtomIn) self.clearInputSequence(index);
    }
}

// Tells the running plug-in of a new rate through its options interface, without instantiating it
// again; false when it offers no way to do so.
bool Lv2Instance::setSampleRate(double rate) {
    Impl &self = *impl_;
    if (self.optionsInterface == nullptr || self.optionsInterface->set == nullptr) return false;
    // Stored in the member first, because the option passes its address and the table given at
    // instantiation points there too.
    self.sampleRate = static_cast<float>(rate);
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, self.uridMap.map(LV2_PARAMETERS__sampleRate), sizeof(float), self.atomFloat,
         &self.sampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    self.optionsInterface->set(lilv_instance_get_handle(self.instance), options);
    return true;
}

namespace {

// lilv calls this for port values while a state is saved. Only control inputs are found; any other
// symbol gets null with size and type 0, which means no value.
const void *portValue(const char *symbol, void *data, std::uint32_t *size, std::uint32_t *type) {
    auto &self = *static_cast<Lv2Instance::Impl *>(data);
    for (const Lv2ControlInfo &control : self.controls) {
        if (control.symbol == symbol) {
            *size = sizeof(float);
            *type = self.atomFloat;
            return &self.ports[control.port].control;
        }
    }
    *size = 0;
    *type = 0;
    return nullptr;
}

// The counterpart for restoring, used by saved states and presets alike. Only values of the float
// type are taken; an unknown symbol changes nothing.
void setPortValue(const char *symbol, void *data, const void *value, std::uint32_t size, std::uint32_t type) {
    auto &self = *static_cast<Lv2Instance::Impl *>(data);
    if (type != self.atomFloat || size != sizeof(float)) return;
    for (const Lv2ControlInfo &control : self.controls) {
        if (control.symbol == symbol) std::memcpy(&self.ports[control.port].control, value, sizeof(float));
    }
}

}  // namespace

// Gathers the control values through portValue, together with what the plug-in's own state
// interface stores, as Turtle text. The answer is empty when lilv makes no state.
std::string Lv2Instance::saveState() {
    Impl &self = *impl_;
    LilvState *state =
        lilv_state_new_from_instance(self.plugin, self.instance, &self.map, nullptr, nullptr, nullptr, nullptr,
                                     portValue, &self, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, self.features.data());
    if (state == nullptr) return {};
    // The unmap turns ids back into URIs, so the text does not depend on the numbers this instance
    // happened to give out.
    char *text = lilv_state_to_string(self.world, &self.map, &self.unmap, state, "urn:quorvane:host:state", nullptr);
    std::string saved = text != nullptr ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return saved;
}

// Reads text from saveState() and applies it to the controls and the plug-in's own state. LV2 does
// not allow restoring while the plug-in runs, so this must not overlap render(). False means the
// text could not be read.
bool Lv2Instance::restoreState(const std::string &saved) {
    Impl &self = *impl_;
    LilvState *state = lilv_state_new_from_string(self.world, &self.map, saved.c_str());
    if (state == nullptr) return false;
    lilv_state_restore(state, self.instance, setPortValue, &self, 0, self.features.data());
    lilv_state_free(state);
    return true;
}

std::vector<Lv2Instance::Preset> Lv2Instance::presets() {
    Impl &self = *impl_;
    const Node presetClass(lilv_new_uri(self.world, LV2_PRESETS__Preset));
    const Node label(lilv_new_uri(self.world, "http://www.w3.org/2000/01/rdf-schema#label"));
    std::vector<Preset> found;
    LilvNodes *related = lilv_plugin_get_related(self.plugin, presetClass);
    LILV_FOREACH(nodes, i, related) {
        const LilvNode *preset = lilv_nodes_get(related, i);
        // A preset without a URI could not be named to loadPreset() later.
        if (!lilv_node_is_uri(preset)) continue;
        // A preset's own file is read only when asked for, as hosts do.
        lilv_world_load_resource(self.world, preset);
        // The label is looked up after the load above, since it may stand only in the preset's own
        // file. A preset without a text label is listed under its URI.
        LilvNode *name = lilv_world_get(self.world, preset, label, nullptr);
        const char *text = name != nullptr && lilv_node_is_string(name) ? lilv_node_as_string(name) : nullptr;
        found.push_back({lilv_node_as_uri(preset), text != nullptr ? text : lilv_node_as_uri(preset)});
        lilv_node_free(name);
    }
    lilv_nodes_free(related);
    std::sort(found.begin(), found.end(), [](const Preset &a, const Preset &b) { return a.label < b.label; });
    return found;
}

// Builds the state from what the world has already read. For a preset whose values sit in a file
// of its own, presets() has to be called first, as that is where such files are loaded. As with
// restoreState(), it must not overlap render().
bool Lv2Instance::loadPreset(const std::string &uri) {
    Impl &self = *impl_;
    const Node preset(lilv_new_uri(self.world, uri.c_str()));
    LilvState *state = lilv_state_new_from_world(self.world, &self.map, preset);
    if (state == nullptr) return false;
    lilv_state_restore(state, self.instance, setPortValue, &self, 0, self.features.data());
    lilv_state_free(state);
    return true;
}

}  // namespace quorvane::hosting::lv2
