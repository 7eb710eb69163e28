/*
 * Adapts one VST 3 module and its instance to the interface through which the host drives an
 * instrument: identity, parameters, presets, blocks and the editor. openVst3Instrument() loads the
 * module, creates the instance and hands both over. Parameter and preset changes go to the
 * controller at once and are also queued, so the processor receives them with the next process()
 * call. The editor is a single view, kept in view_ from openEditor() to closeEditor(), and
 * idleEditor() has to be called repeatedly to keep it served.
 */
#include "hosting/vst3/vst3_instrument.h"

#include <chrono>
#include <cstdio>

namespace quorvane::hosting::vst3 {
namespace {

#if defined(_WIN32)
constexpr char kPlatformType[] = "HWND";
#else
constexpr char kPlatformType[] = "X11EmbedWindowID";
#endif

std::string idText(const ::vst3::Uid &id) {
    char text[40];
    // Four groups of eight digits, three spaces and the terminator take 36 characters, which fit
    // in the 40.
    std::snprintf(text, sizeof text, "%08X %08X %08X %08X", id.number(0), id.number(1), id.number(2), id.number(3));
    return text;
}

}  // namespace

Vst3Instrument::Vst3Instrument(std::unique_ptr<Vst3Module> module, std::unique_ptr<Vst3Instance> instance,
                               const host::InstanceSettings &settings)
    : module_(std::move(module)), instance_(std::move(instance)), settings_(settings) {
    // Read through the member, since the `instance` argument has been moved from and is null by
    // now.
    parameterCount_ = instance_->parameterCount();
}

Vst3Instrument::~Vst3Instrument() {
    // The order matters: the view came from the instance's controller, and the instance runs code
    // that lives in the module, so the module goes last.
    closeEditor();
    instance_.reset();
    module_.reset();
}

std::vector<host::IdentityRow> Vst3Instrument::identityRows() {
    std::vector<host::IdentityRow> rows;
    for (const auto &entry : listClasses(*module_)) {
        if (entry.category != ::vst3::kAudioModuleClass) continue;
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
    ::vst3::ParameterInfo info{};
    return instance_->parameterInfo(index, info) ? narrow(info.units, 128) : std::string();
}

void Vst3Instrument::setParameter(std::int32_t index, float value) {
    ::vst3::ParameterInfo info{};
    if (!instance_->parameterInfo(index, info)) return;
    // The controller holds the value that is shown and the processor the one that is heard, so
    // both must be told. The queued change sits at offset 0, the start of the next block.
    instance_->controller()->setParamNormalized(info.id, value);
    instance_->queueParameter(info.id, 0, value);
}

// Works from parameter to unit to program list to names, and keeps the result. With a step
// missing, the list id stays at kNoProgramListId or the names stay empty, and presets count as not
// found.
const Vst3Instrument::Programs &Vst3Instrument::programs() {
    if (programsRead_) return programs_;
    // Set before the search, so a plug-in without units or programs is not searched again on the
    // next call.
    programsRead_ = true;
    ::vst3::IEditController *controller = instance_->controller();
    ::vst3::IUnitInfo *units = nullptr;
    if (controller == nullptr ||
        controller->queryInterface(::vst3::IUnitInfo::iid.bytes, reinterpret_cast<void **>(&units)) !=
            ::vst3::kResultOk ||
        units == nullptr)
        return programs_;
    // The program-change parameter, and the program list its unit names.
    ::vst3::UnitID unit = ::vst3::kRootUnitId;
    // Stops at the first program-change parameter; its unit decides which program list is read.
    for (std::int32_t index = 0; index < parameterCount_ && !programs_.found; ++index) {
        ::vst3::ParameterInfo info{};
        if (!instance_->parameterInfo(index, info) || (info.flags & ::vst3::ParameterInfo::kIsProgramChange) == 0)
            continue;
        programs_.found = true;
        programs_.parameter = info.id;
        unit = info.unitId;
    }
    ::vst3::ProgramListID list = ::vst3::kNoProgramListId;
    const ::vst3::int32 unitCount = programs_.found ? units->getUnitCount() : 0;
    // The fixed limits here and below bound the loops when the plug-in reports a wild count.
    for (::vst3::int32 i = 0; i < unitCount && i < 4096; ++i) {
        ::vst3::UnitInfo info{};
        if (units->getUnitInfo(i, info) == ::vst3::kResultOk && info.id == unit) list = info.programListId;
    }
    const ::vst3::int32 listCount = list != ::vst3::kNoProgramListId ? units->getProgramListCount() : 0;
    for (::vst3::int32 i = 0; i < listCount && i < 4096; ++i) {
        ::vst3::ProgramListInfo info{};
        if (units->getProgramListInfo(i, info) != ::vst3::kResultOk || info.id != list) continue;
        for (::vst3::int32 program = 0; program < info.programCount && program < 100000; ++program) {
            ::vst3::String128 name{};
            // A program whose name cannot be read still gets an entry, an empty one, because
            // loadPreset() works out the value from the position in this list.
            if (units->getProgramName(list, program, name) != ::vst3::kResultOk) name[0] = 0;
            programs_.names.push_back(narrow(name, 128));
        }
        break;
    }
    if (programs_.names.empty()) programs_.found = false;
    units->release();
    return programs_;
}

std::vector<std::string> Vst3Instrument::presetNames() {
    return programs().names;
}

bool Vst3Instrument::loadPreset(const std::string &name) {
    const Programs &found = programs();
    for (std::size_t program = 0; program < found.names.size(); ++program) {
        if (found.names[program] != name) continue;
        // Spreads the programs evenly over 0..1: with five names the third, at position 2, gives
        // 2/4 = 0.5. A lone program gives 0.0, which avoids dividing by zero. Where names repeat,
        // the first one is loaded.
        const double normalized =
            found.names.size() > 1 ? static_cast<double>(program) / static_cast<double>(found.names.size() - 1) : 0.0;
        instance_->controller()->setParamNormalized(found.parameter, normalized);
        instance_->queueParameter(found.parameter, 0, normalized);
        return true;
    }
    return false;
}

void Vst3Instrument::process(std::span<const host::BlockEvent> events, std::int32_t frames) {
    // Events must be queued before render(), which consumes the queues and empties them. Messages
    // other than notes are dropped by queueMidi().
    for (const host::BlockEvent &event : events) instance_->queueMidi(event.frame, event.bytes.data(), event.size);
    instance_->render(frames);
}

std::string Vst3Instrument::hostRequests() const {
    std::size_t begins = 0, performs = 0, ends = 0;
    // Works on a copy of the reports the handler still keeps, so in a long session the numbers
    // cover the latest ones. Restart requests are not counted.
    for (const auto &report : instance_->handler().reports()) {
        begins += report.kind == EditReport::kBegin;
        performs += report.kind == EditReport::kPerform;
        ends += report.kind == EditReport::kEnd;
    }
    return std::to_string(performs) + " parameter edits (" + std::to_string(begins) + " begun, " +
           std::to_string(ends) + " ended)";
}

bool Vst3Instrument::editorSize(int &width, int &height) {
    ::vst3::IPlugView *view = view_;
    // With no editor open, a view is created just to be measured.
    if (view == nullptr) view = instance_->controller()->createView(::vst3::kEditorViewName);
    if (view == nullptr) return false;
    ::vst3::ViewRect rect{};
    const bool known = view->getSize(&rect) == ::vst3::kResultOk && rect.right > rect.left && rect.bottom > rect.top;
    // Releases the temporary view only; the open editor's view stays with view_. Width and height
    // are left untouched when the size is missing or empty.
    if (view != view_) view->release();
    if (!known) return false;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    return true;
}

bool Vst3Instrument::openEditor(std::uintptr_t parent) {
    // Closing first means there is at most one view, and no earlier one is lost when view_ is
    // overwritten.
    closeEditor();
    view_ = instance_->controller()->createView(::vst3::kEditorViewName);
    if (view_ == nullptr) return false;
    if (view_->isPlatformTypeSupported(kPlatformType) != ::vst3::kResultTrue) {
        closeEditor();
        return false;
    }
    // The frame is set before attaching because a view on Linux may ask it for the run loop while
    // it attaches.
    view_->setFrame(&frame_);
    attached_ = view_->attached(reinterpret_cast<void *>(parent), kPlatformType) == ::vst3::kResultOk;
    // closeEditor() also handles a half-opened view: with attached_ false it skips removed() but
    // still clears the frame and releases.
    if (!attached_) closeEditor();
    return attached_;
}

// One turn of our run loop: the view's descriptor and timers, as a host's event loop serves them.
void Vst3Instrument::idleEditor() {
    // A duration of zero asks for no waiting, so the caller's own loop sets the pace.
    if (view_ != nullptr) frame_.runFor(std::chrono::milliseconds(0));
}

// Does nothing without a view, so it may be called twice. The view is detached from its window,
// then from the frame, and released last.
void Vst3Instrument::closeEditor() {
    if (view_ == nullptr) return;
    if (attached_) view_->removed();
    attached_ = false;
    view_->setFrame(nullptr);
    view_->release();
    view_ = nullptr;
}

std::unique_ptr<host::HostedInstrument> openVst3Instrument(const std::string &path, const std::string &id,
                                                           const host::InstanceSettings &settings, std::string &error) {
    auto module = Vst3Module::load(path, error);
    if (module == nullptr) return nullptr;
    Vst3Settings vst3Settings;
    vst3Settings.sampleRate = settings.sampleRate;
    vst3Settings.blockSize = settings.blockSize;
    auto instance = Vst3Instance::create(*module, vst3Settings, error, id);
    if (instance == nullptr) return nullptr;
    // Moving the unique_ptr leaves the module object where it is, so the instance created from it
    // stays valid.
    return std::make_unique<Vst3Instrument>(std::move(module), std::move(instance), settings);
}

}  // namespace quorvane::hosting::vst3
