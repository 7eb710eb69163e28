/*
 * Builds the bundle's four Turtle documents as strings: the manifest, the plug-in's description,
 * the editor's and the presets'. Each public function starts a stream with the shared prefixes,
 * appends statements and returns the text, keeping nothing between calls. The documents hang
 * together by names: group and preset URIs come from one helper each, and ports are referred to by
 * the symbols in the parameter and output tables. Numbers taken from those tables pass through
 * `decimal`, so each limit, default and preset value is written in the same form.
 */
#include "formats/lv2/turtle.h"

#include <charconv>
#include <sstream>
#include <string_view>

#include "core/presets.h"
#include "formats/lv2/lv2_ids.h"

namespace quorvane::lv2 {
namespace {

// Every document begins with this whole block, whether or not it uses each prefix. A term with a
// new prefix needs its line here first, or a Turtle parser rejects the document.
constexpr std::string_view kPrefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The shortest decimal that reads back as the same float, always with a point, so Turtle takes
// it as a decimal and a host's limits are exactly the instrument's.
std::string decimal(float value) {
    // Without a precision, `to_chars` picks the shortest text that reads back as the same float,
    // and 32 characters are ample for that. It writes no closing zero, so the end comes from
    // `result.ptr`.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string written(text, result.ptr);
    // 1.0f comes out as "1" and becomes "1.0"; 0.5f is already "0.5" and stays. A text with an
    // exponent is left alone, since ".0" after the exponent would not be a number.
    if (written.find_first_of(".e") == std::string::npos) written += ".0";
    return written;
}

// The text goes in unescaped, so it must hold no space or angle bracket. A bare file name works
// too: it is a relative reference, resolved against the document that contains it.
std::string uri(std::string_view text) {
    return "<" + std::string(text) + ">";
}

// Nothing is escaped: a quotation mark, backslash or line break in the text would break the
// literal.
std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// One control port that the plug-in writes. A row feeds two documents: the port's declaration in
// `pluginTurtle` and the editor's subscription in `editorTurtle`. There is no minimum because all
// of these start at 0.
struct OutputControl {
    Port index;
    std::string_view symbol;
    std::string_view name;
    float maximum;
    ParameterGroup group;
};

constexpr OutputControl kOutputControls[] = {
    {kPitchPositionPort, "pitch_position", "Pitch position", kHighestPitchTarget, ParameterGroup::Pitch},
    {kLoudnessPositionPort, "loudness_position", "Loudness position", 1.0f, ParameterGroup::Loudness},
    {kPitchTargetPort, "pitch_target", "Pitch target", kHighestPitchTarget, ParameterGroup::Pitch},
    {kLoudnessTargetPort, "loudness_target", "Loudness target", 1.0f, ParameterGroup::Loudness},
};

// Used both where a group is defined and where a port joins it, so the two always match. Any group
// other than Pitch gets the loudness URI.
std::string groupUri(ParameterGroup group) {
    return uri(std::string(kGroupUriPrefix) + (group == ParameterGroup::Pitch ? "pitch" : "loudness"));
}

// The manifest and the preset document must name a preset by the same URI, or a host could not
// join the label found in one with the values in the other.
std::string presetUri(const Preset &preset) {
    return uri(std::string(kPresetUriPrefix) + std::string(preset.id));
}

// In port order: entry 0 belongs to `kLeftOutputPort`, entry 1 to the port after it.
constexpr std::string_view kPinSymbols[] = {"out_left", "out_right"};

}  // namespace

std::string manifestTurtle() {
    std::ostringstream out;
    out << kPrefixes;
    out << uri(kPluginUri) << "\n    a lv2:Plugin ;\n    lv2:binary " << uri(kPluginBinary) << " ;\n    rdfs:seeAlso "
        << uri(kPluginTurtle) << " .\n\n";
    out << uri(kEditorUri) << "\n    a ui:X11UI ;\n    ui:binary " << uri(kEditorBinary) << " ;\n    rdfs:seeAlso "
        << uri(kEditorTurtle) << " .\n";
    // Only enough to list the presets without opening another file; `rdfs:seeAlso` leads to the
    // document that holds the values.
    for (const Preset &preset : factoryPresets()) {
        out << "\n"
            << presetUri(preset) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(kPluginUri)
            << " ;\n    rdfs:label " << quoted(preset.name) << " ;\n    rdfs:seeAlso " << uri(kPresetTurtle) << " .\n";
    }
    return out.str();
}

std::string pluginTurtle() {
    std::ostringstream out;
    out << kPrefixes;
    out << uri(kPadMessageUri) << "\n    a rdfs:Class ;\n    rdfs:label \"Pad gesture\" .\n\n";
    for (ParameterGroup group : {ParameterGroup::Pitch, ParameterGroup::Loudness}) {
        out << groupUri(group) << "\n    a pg:Group ;\n    lv2:symbol "
            << quoted(group == ParameterGroup::Pitch ? "pitch" : "loudness") << " ;\n    lv2:name "
            << quoted(groupName(group)) << " .\n\n";
    }
    out << uri(kPluginUri) << "\n    a lv2:Plugin, lv2:InstrumentPlugin, doap:Project ;\n"
        << "    doap:name " << quoted(identity::kName) << " ;\n"
        << "    doap:maintainer [\n        a foaf:Organization ;\n        foaf:name " << quoted(identity::kVendor)
        << " ;\n        foaf:homepage " << uri(identity::kVendorUrl) << " ;\n        foaf:mbox "
        << uri(identity::kVendorEmail) << " ;\n    ] ;\n"
        << "    lv2:minorVersion " << identity::kVersion.minor << " ;\n"
        << "    lv2:microVersion " << identity::kVersion.patch << " ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    lv2:extensionData state:interface, opts:interface ;\n"
        << "    opts:supportedOption param:sampleRate ;\n"
        << "    ui:ui " << uri(kEditorUri) << " ;\n"
        << "    lv2:port ";
    // Shared by all the port loops below: only the very first port opens the list without a comma,
    // whichever loop writes it.
    bool first = true;
    // Opens a port's node and writes what all ports have in common, but leaves the bracket open.
    // Each caller adds its own properties and must then write the closing bracket.
    auto port = [&](std::string_view classes, std::uint32_t index, std::string_view symbol, std::string_view name) {
        out << (first ? "[\n" : " , [\n");
        first = false;
        out << "        a " << classes << " ;\n        lv2:index " << index << " ;\n        lv2:symbol "
            << quoted(symbol) << " ;\n        lv2:name " << quoted(name) << " ;\n";
    };
    // A parameter's port number is its table index counted from `kFirstParameterPort`, so index 2
    // lands on `kFirstParameterPort + 2`.
    for (const ParameterInfo &parameter : kParameters) {
        port("lv2:InputPort, lv2:ControlPort", kFirstParameterPort + static_cast<std::uint32_t>(parameter.index),
             parameter.symbol, parameter.fullName);
        out << "        pg:group " << groupUri(parameter.group) << " ;\n";
        // The instrument moves the targets itself while it plays; an automation lane would fight
        // the player.
        if (!isAutomatable(parameter)) out << "        lv2:portProperty pprops:notAutomatic ;\n";
        out << "        lv2:default " << decimal(parameter.defaultValue) << " ;\n        lv2:minimum "
            << decimal(parameter.lowerLimit) << " ;\n        lv2:maximum " << decimal(parameter.upperLimit)
            << " ;\n    ]";
    }
    for (int pin = 0; pin < 2; ++pin) {
        port("lv2:OutputPort, lv2:AudioPort", kLeftOutputPort + pin, kPinSymbols[pin],
             identity::kOutputNames[static_cast<std::size_t>(pin)]);
        out << "    ]";
    }
    // One port takes both MIDI and the editor's pad messages. The control designation tells the
    // host that this is the port for its main event stream.
    port("lv2:InputPort, atom:AtomPort", kEventsPort, "events", "Events");
    out << "        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent, " << uri(kPadMessageUri)
        << " ;\n        lv2:designation lv2:control ;\n    ]";
    for (const OutputControl &control : kOutputControls) {
        port("lv2:OutputPort, lv2:ControlPort", control.index, control.symbol, control.name);
        // What the editor draws from: nothing a generic interface should show as a control.
        out << "        pg:group " << groupUri(control.group) << " ;\n        lv2:portProperty pprops:notOnGUI ;\n";
        out << "        lv2:minimum " << decimal(0.0f) << " ;\n        lv2:maximum " << decimal(control.maximum)
            << " ;\n    ]";
    }
    // Ends the one long statement that began with the plug-in's URI; a port added after this point
    // would belong to nothing.
    out << " .\n";
    return out.str();
}

std::string editorTurtle() {
    std::ostringstream out;
    out << kPrefixes;
    out << uri(kEditorUri) << "\n    a ui:X11UI ;\n"
        << "    lv2:requiredFeature urid:map, ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:parent, ui:resize, ui:noUserResize, ui:touch, opts:options ;\n"
        << "    opts:supportedOption ui:scaleFactor ;\n"
        << "    lv2:extensionData ui:idleInterface, ui:showInterface";
    // Asks the host to pass these ports' values on to the editor as plain floats. Each round
    // writes the semicolon that closes the line before it, which is why the extension data above
    // ends without one.
    for (const OutputControl &control : kOutputControls) {
        out << " ;\n    ui:portNotification [\n        ui:plugin " << uri(kPluginUri) << " ;\n        lv2:symbol "
            << quoted(control.symbol) << " ;\n        ui:protocol ui:floatProtocol ;\n    ]";
    }
    out << " .\n";
    return out.str();
}

std::string presetTurtle() {
    std::ostringstream out;
    out << kPrefixes;
    for (const Preset &preset : factoryPresets()) {
        out << presetUri(preset) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(kPluginUri)
            << " ;\n    rdfs:label " << quoted(preset.name) << " ;\n    lv2:port ";
        // `kPresetKnobs` and `preset.knobs` run in parallel: value i is for the parameter whose
        // table index is `kPresetKnobs[i]`. Reordering one without the other would give knobs each
        // other's values.
        for (std::size_t i = 0; i < kPresetKnobs.size(); ++i) {
            out << (i == 0 ? "[\n" : " , [\n") << "        lv2:symbol " << quoted(kParameters[kPresetKnobs[i]].symbol)
                << " ;\n        pset:value " << decimal(preset.knobs[i]) << " ;\n    ]";
        }
        out << " .\n\n";
    }
    return out.str();
}

}  // namespace quorvane::lv2
