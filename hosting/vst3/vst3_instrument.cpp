/*
 * Adapts one VST 3 module and its instance to the format-neutral instrument interface.
 * openVst3Instrument loads the module, creates the instance from it and hands both to a
 * Vst3Instrument, which owns them from then on. Parameter changes and MIDI events wait in the
 * instance's queues until process() renders the block that consumes them. The editor is a separate
 * path: openEditor makes and attaches a view, idleEditor serves its frame, and closeEditor takes
 * it down again, also from the destructor.
 */
#include "hosting/vst3/vst3_instrument.h"

#include <chrono>
#include <cstdio>

namespace quorvane::host {
namespace {

#if defined(_WIN32)
constexpr char kPlatformType[] = "HWND";
#else
constexpr char kPlatformType[] = "X11EmbedWindowID";
#endif

std::string idText(const vst3::Uid &id) {
    // Four groups of eight hex digits and three spaces make 35 characters, so 40 bytes also hold
    // the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%08X %08X %08X %08X", id.number(0), id.number(1), id.number(2), id.number(3));
    return text;
}

}  // namespace

bool isVst3Path(const std::string &path) {
    // Bundles are folders, so a path may end in a separator: "Foo.vst3/" is tested as "Foo.vst3".
    // The comparison is case-sensitive.
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    return trimmed.size() >= 5 && trimmed.compare(trimmed.size() - 5, 5, ".vst3") == 0;
}

Vst3Instrument::Vst3Instrument(std::unique_ptr<hosting::vst3host::Vst3Module> module,
                               std::unique_ptr<hosting::vst3host::Vst3Instance> instance,
                               const InstanceSettings &settings)
    : module_(std::move(module)), instance_(std::move(instance)), settings_(settings) {
    parameterCount_ = instance_->parameterCount();
}

Vst3Instrument::~Vst3Instrument() {
    // view_ is a raw pointer, so no member destructor would release it. The view's code lives in
    // the module's library, which must stay loaded until the view and the instance are gone.
    closeEditor();
    instance_.reset();
    module_.reset();
}

std::vector<IdentityRow> Vst3Instrument::identityRows() {
    std::vector<IdentityRow> rows;
    for (const auto &entry : hosting::vst3host::listClasses(*module_)) {
        if (entry.category != vst3::kAudioModuleClass) continue;
        rows.push_back({"class", entry.name});
        rows.push_back({"class id", idText(entry.cid)});
        rows.push_back({"subcategories", entry.subCategories.empty() ? "(none)" : entry.subCategories});
        break;
    }
    rows.push_back({"parameters", std::to_string(parameterCount_)});
    rows.push_back({"outputs", std::to_string(outputCount())});
    return rows;
}

std::string Vst3Instrument::parameterLabel(std::int32_t index) {
    vst3::ParameterInfo info{};
    return instance_->parameterInfo(index, info) ? hosting::vst3host::narrow(info.units, 128) : std::string();
}

void Vst3Instrument::setParameter(std::int32_t index, float value) {
    vst3::ParameterInfo info{};
    if (!instance_->parameterInfo(index, info)) return;
    // The controller and the processor hold separate values in VST 3: this call updates what the
    // display reads, and the queued change reaches the sound at offset 0 of the next block.
    instance_->controller()->setParamNormalized(info.id, value);
    instance_->queueParameter(info.id, 0, value);
}

void Vst3Instrument::process(std::span<const BlockEvent> events, std::int32_t frames) {
    // Queue first, then render: render() takes what is queued and clears it, so an event added
    // afterwards would sound one block late.
    for (const BlockEvent &event : events) instance_->queueMidi(event.frame, event.bytes.data(), event.size);
    instance_->render(frames);
}

std::string Vst3Instrument::hostRequests() const {
    std::size_t begins = 0, performs = 0, ends = 0;
    for (const auto &report : instance_->handler().reports()) {
        begins += report.kind == hosting::vst3host::EditReport::kBegin;
        performs += report.kind == hosting::vst3host::EditReport::kPerform;
        ends += report.kind == hosting::vst3host::EditReport::kEnd;
    }
    return std::to_string(performs) + " parameter edits (" + std::to_string(begins) + " begun, " +
           std::to_string(ends) + " ended)";
}

bool Vst3Instrument::editorSize(int &width, int &height) {
    vst3::IPlugView *view = view_;
    // With no editor open, a temporary view is made just to be measured.
    if (view == nullptr) view = instance_->controller()->createView(vst3::kEditorViewName);
    if (view == nullptr) return false;
    vst3::ViewRect rect{};
    const bool known = view->getSize(&rect) == vst3::kResultOk && rect.right > rect.left && rect.bottom > rect.top;
    // Only the temporary view is released here; an open editor's view keeps its reference until
    // closeEditor.
    if (view != view_) view->release();
    if (!known) return false;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    return true;
}

bool Vst3Instrument::openEditor(std::uintptr_t parent) {
    closeEditor();
    view_ = instance_->controller()->createView(vst3::kEditorViewName);
    if (view_ == nullptr) return false;
    if (view_->isPlatformTypeSupported(kPlatformType) != vst3::kResultTrue) {
        closeEditor();
        return false;
    }
    // The frame is set before attaching because a view may need it, and on Linux the run loop
    // behind it, while it attaches.
    view_->setFrame(&frame_);
    attached_ = view_->attached(reinterpret_cast<void *>(parent), kPlatformType) == vst3::kResultOk;
    // attached_ is still false here, so closeEditor releases the view without calling removed().
    if (!attached_) closeEditor();
    return attached_;
}

// One turn of our run loop: the view's descriptor and timers, as a host's event loop serves them.
void Vst3Instrument::idleEditor() {
    if (view_ != nullptr) frame_.runFor(std::chrono::milliseconds(0));
}

void Vst3Instrument::closeEditor() {
    if (view_ == nullptr) return;
    if (attached_) view_->removed();
    attached_ = false;
    view_->setFrame(nullptr);
    view_->release();
    view_ = nullptr;
}

std::unique_ptr<HostedInstrument> openVst3Instrument(const std::string &path, const std::string &id,
                                                     const InstanceSettings &settings, std::string &error) {
    auto module = hosting::vst3host::Vst3Module::load(path, error);
    if (module == nullptr) return nullptr;
    hosting::vst3host::Vst3Settings vst3Settings;
    vst3Settings.sampleRate = settings.sampleRate;
    vst3Settings.blockSize = settings.blockSize;
    auto instance = hosting::vst3host::Vst3Instance::create(*module, vst3Settings, error, id);
    if (instance == nullptr) return nullptr;
    // Moving the pointers leaves the module at the same address, so the instance created from it
    // stays valid.
    return std::make_unique<Vst3Instrument>(std::move(module), std::move(instance), settings);
}

}  // namespace quorvane::host
