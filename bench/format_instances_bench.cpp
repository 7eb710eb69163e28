// What an instance of our instrument costs in each plug-in format, created as a host creates it
// and made ready to play, through each format's own interface with nothing of a host's beside it
// (no buffers, no event lists): VST 2's entry point and requests, CLAP's factory and plug-in
// calls, VST 3's component and controller, connected, LV2's descriptor with a URID map. 64
// instances of one format are made in one process beside the first, whose own cost is reported
// too, and the other figures are per instance after that first one. The peer, Debian's DPF synth
// Nekobi, is measured the same way in the two formats it ships in.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "hosting/clap/clap_module.h"
#include "hosting/vst2/vst2_module.h"
#include "hosting/vst3/host_objects.h"
#include "hosting/vst3/vst3_instance.h"
#include "hosting/vst3/vst3_module.h"
#include "interfaces/vst2.h"

namespace quorvane::bench {
namespace {

// Each pass makes this many, so the 8 iterations registered below average over 8 x 64 = 512
// creations.
constexpr int kInstances = 64;
constexpr double kSampleRate = 44100.0;
// Every format gets this as its largest block. No audio is rendered here, so it matters only for
// what an instance prepares in advance.
constexpr std::int32_t kBlockFrames = 512;

std::string besideExecutable(const std::string &name) {
    // The cut keeps the last slash: "/opt/b/Quorvane.so" would become "/opt/b/" plus the name.
    // With no slash, rfind gives npos, npos + 1 wraps to 0 and the bare name is returned.
    const std::string vst2 = hosting::vst2::moduleNextToExecutable("Quorvane");
    return vst2.substr(0, vst2.rfind('/') + 1) + name;
}

// Makes one ready instance, or null; destroying what it returns closes the instance.
using Maker = std::function<std::shared_ptr<void>()>;

// Times and weighs whatever the maker returns. The caller must keep the module loaded until this
// returns; by then every instance has been closed, since both the vector and the first instance
// are local.
void measureInstances(benchmark::State &state, const Maker &make) {
    // The first instance after the module was loaded pays for what the module sets up once.
    const double beforeFirst = residentBytes();
    const double privateBeforeFirst = privateBytes();
    const auto firstStart = std::chrono::steady_clock::now();
    // Held to the end of the function, so anything a module shares among living instances stays in
    // place and the later ones don't pay for it again.
    const std::shared_ptr<void> first = make();
    // The clock is read before the memory figures are, so reading those isn't counted as creation
    // time.
    state.counters["first_create_us"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstStart).count() * 1e6;
    state.counters["first_resident_kb"] = (residentBytes() - beforeFirst) / 1024.0;
    state.counters["first_private_kb"] = (privateBytes() - privateBeforeFirst) / 1024.0;
    if (first == nullptr) {
        state.SkipWithError("no instance was made");
        return;
    }
    std::vector<std::shared_ptr<void>> instances;
    // Reserved ahead so that the vector doesn't reallocate inside the timed loop; clear() keeps
    // the capacity for the next pass.
    instances.reserve(kInstances);
    double create = 0.0, added = 0.0;
    for (auto _ : state) {
        // Read afresh in each pass, because closed instances may leave memory behind and only this
        // pass's growth should count.
        const double before = residentBytes();
        const auto start = std::chrono::steady_clock::now();
        // Null results are stored as well and looked for only after the clock and the memory have
        // been read, which keeps the check out of the figures.
        for (int i = 0; i < kInstances; ++i) instances.push_back(make());
        create += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        added += residentBytes() - before;
        for (const auto &instance : instances) {
            // The averages below divide by a full 64 per pass, so one missing instance would
            // falsify them; the run ends without setting them.
            if (instance == nullptr) {
                state.SkipWithError("an instance was not made");
                return;
            }
        }
        // Closing is in neither counter, but it does run inside the benchmark loop, so the
        // library's own time per iteration includes it.
        instances.clear();
    }
    // With 8 iterations this is 512. A total of 0.256 s then gives 500 us per instance, and 64 MiB
    // of growth gives 128 KiB.
    const double rounds = static_cast<double>(state.iterations()) * kInstances;
    state.counters["create_us"] = create / rounds * 1e6;
    state.counters["resident_kb"] = added / rounds / 1024.0;
}

// A plug-in may ask for the host's version while its entry point is still running, and may refuse
// a host that answers 0. 2400 stands for VST 2.4; every other request gets 0.
vst2::intptr VST_CALLBACK answerVersion(vst2::AEffect *, std::int32_t opcode, std::int32_t, vst2::intptr, void *,
                                        float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

void vst2Instances(benchmark::State &state, const std::string &path) {
    std::string error;
    const auto module = hosting::vst2::Vst2Module::load(path, error);
    if (module == nullptr) return state.SkipWithError(error.c_str());
    measureInstances(state, [&module]() -> std::shared_ptr<void> {
        vst2::AEffect *effect = module->entry()(&answerVersion);
        if (effect == nullptr) return nullptr;
        // None of the four requests below carries an index or a pointer, so both are fixed. The
        // block size travels in value, the sample rate in opt.
        auto dispatch = [effect](std::int32_t opcode, vst2::intptr value = 0, float opt = 0.0f) {
            effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
        };
        // Open comes first, and rate and block size are set before the mains go on, so the plug-in
        // knows both when it gets ready to play.
        dispatch(vst2::effOpen);
        dispatch(vst2::effSetSampleRate, 0, static_cast<float>(kSampleRate));
        dispatch(vst2::effSetBlockSize, kBlockFrames);
        dispatch(vst2::effMainsChanged, 1);
        // The pointer serves only to run this deleter. effClose makes the plug-in free its own
        // record, so nothing may touch it afterwards.
        return std::shared_ptr<void>(effect, [](void *record) {
            auto *closing = static_cast<vst2::AEffect *>(record);
            closing->dispatcher(closing, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
            closing->dispatcher(closing, vst2::effClose, 0, 0, nullptr, 0.0f);
        });
    });
}

const void *CLAP_CALL noHostExtension(const ::clap::Host *, const char *) {
    return nullptr;
}
// Stands in for the restart, process and callback requests alike; they are dropped, as no host
// loop runs here to serve them.
void CLAP_CALL ignoreRequest(const ::clap::Host *) {}

void clapInstances(benchmark::State &state) {
    std::string error;
    const auto module = hosting::clap::ClapModule::load(besideExecutable("Quorvane.clap"), error);
    if (module == nullptr) return state.SkipWithError(error.c_str());
    // Static because a CLAP plug-in keeps the host pointer for its whole life; one record serves
    // every instance.
    static const ::clap::Host host{::clap::kVersion, nullptr,        "benchmark",   "", "", "1", &noHostExtension,
                                   &ignoreRequest,   &ignoreRequest, &ignoreRequest};
    const ::clap::PluginFactory &factory = module->factory();
    const ::clap::PluginDescriptor *descriptor = factory.getPluginDescriptor(&factory, 0);
    if (descriptor == nullptr) return state.SkipWithError("the factory lists no plug-in");
    measureInstances(state, [&factory, descriptor]() -> std::shared_ptr<void> {
        const ::clap::Plugin *plugin = factory.createPlugin(&factory, &host, descriptor->id);
        if (plugin == nullptr) return nullptr;
        // The chain stops at the first refusal, so activate runs only after a successful init. No
        // shared_ptr owns the plug-in yet, hence the explicit destroy.
        if (!plugin->init(plugin) || !plugin->activate(plugin, kSampleRate, 1, kBlockFrames) ||
            !plugin->startProcessing(plugin)) {
            plugin->destroy(plugin);
            return nullptr;
        }
        // shared_ptr<void> can't hold a const pointer; the deleter restores the const and undoes
        // the three steps in reverse.
        return std::shared_ptr<void>(const_cast<::clap::Plugin *>(plugin), [](void *made) {
            const auto *closing = static_cast<const ::clap::Plugin *>(made);
            closing->stopProcessing(closing);
            closing->deactivate(closing);
            closing->destroy(closing);
        });
    });
}

template <class Interface, class From>
Interface *ask(From *object) {
    // A successful queryInterface adds a reference, which passes to the caller. A null object and
    // an unsupported interface both give null.
    void *answer = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid.bytes, &answer) != vst3::kResultOk) return nullptr;
    return static_cast<Interface *>(answer);
}

// A VST 3 instance as a host holds it: the component, its processor face and its controller,
// each reference released when it goes.
struct Vst3Parts {
    // Each pointer that isn't null owns one reference; null means that creation stopped earlier or
    // that the object lacks the interface.
    vst3::IComponent *component = nullptr;
    vst3::IAudioProcessor *processor = nullptr;
    vst3::IEditController *controller = nullptr;
    vst3::IConnectionPoint *componentPoint = nullptr;
    vst3::IConnectionPoint *controllerPoint = nullptr;

    ~Vst3Parts() {
        // Instances abandoned halfway are closed here too, hence the null checks. The component
        // needs none at this point, since the processor was obtained from it.
        if (processor != nullptr) {
            processor->setProcessing(0);
            component->setActive(0);
        }
        if (componentPoint != nullptr && controllerPoint != nullptr) {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        // These are extra references to objects that component and controller still hold, so
        // releasing them first leaves both alive for terminate().
        for (vst3::FUnknown *face :
             {static_cast<vst3::FUnknown *>(componentPoint), static_cast<vst3::FUnknown *>(controllerPoint),
              static_cast<vst3::FUnknown *>(processor)})
            if (face != nullptr) face->release();
        if (controller != nullptr) {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr) {
            component->terminate();
            component->release();
        }
    }
};

void vst3Instances(benchmark::State &state) {
    std::string error;
    const auto module = hosting::vst3::Vst3Module::load(besideExecutable("Quorvane.vst3"), error);
    if (module == nullptr) return state.SkipWithError(error.c_str());
    const std::vector<hosting::vst3::Vst3ClassInfo> classes = hosting::vst3::listClasses(*module);
    const hosting::vst3::Vst3ClassInfo *audio = nullptr;
    // The pointer refers into classes, which is const and outlives the measurement. If several
    // classes match, the last one listed is used.
    for (const auto &info : classes)
        if (info.category == "Audio Module Class") audio = &info;
    if (audio == nullptr) return state.SkipWithError("the factory lists no audio module class");
    // Every component and controller is initialized with this one context, so it has to outlive
    // them all.
    hosting::vst3::HostApplication context;
    vst3::IPluginFactory *factory = module->factory();
    measureInstances(state, [&]() -> std::shared_ptr<void> {
        // Any early return below drops parts, whose destructor closes whatever had been made by
        // then.
        auto parts = std::make_shared<Vst3Parts>();
        void *object = nullptr;
        if (factory->createInstance(audio->cid.bytes, vst3::IComponent::iid.bytes, &object) != vst3::kResultOk)
            return nullptr;
        parts->component = static_cast<vst3::IComponent *>(object);
        if (parts->component->initialize(&context) != vst3::kResultOk) return nullptr;
        parts->processor = ask<vst3::IAudioProcessor>(parts->component);
        vst3::TUID controllerId{};
        object = nullptr;
        // The component names its controller's class, so it must exist first. One that names no
        // separate controller counts as a failure.
        if (parts->processor == nullptr || parts->component->getControllerClassId(controllerId) != vst3::kResultOk ||
            factory->createInstance(controllerId, vst3::IEditController::iid.bytes, &object) != vst3::kResultOk)
            return nullptr;
        parts->controller = static_cast<vst3::IEditController *>(object);
        if (parts->controller->initialize(&context) != vst3::kResultOk) return nullptr;
        parts->componentPoint = ask<vst3::IConnectionPoint>(parts->component);
        parts->controllerPoint = ask<vst3::IConnectionPoint>(parts->controller);
        // Connection points are optional: without both, the instance is still measured, just
        // unconnected. Each side is told of the other, so messages can go both ways.
        if (parts->componentPoint != nullptr && parts->controllerPoint != nullptr) {
            parts->componentPoint->connect(parts->controllerPoint);
            parts->controllerPoint->connect(parts->componentPoint);
        }
        // No input bus and one stereo output. Arrangement, buses and setup all come before
        // setActive(1), because VST 3 expects them while the component is inactive.
        vst3::SpeakerArrangement stereo = vst3::kStereo;
        parts->processor->setBusArrangements(nullptr, 0, &stereo, 1);
        parts->component->activateBus(vst3::kAudio, vst3::kOutput, 0, 1);
        parts->component->activateBus(vst3::kEvent, vst3::kInput, 0, 1);
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kBlockFrames, kSampleRate};
        if (parts->processor->setupProcessing(setup) != vst3::kResultOk) return nullptr;
        parts->component->setActive(1);
        parts->processor->setProcessing(1);
        // Converting to shared_ptr<void> keeps the original deleter, so ~Vst3Parts still runs.
        return parts;
    });
}

// The URID map a host hands every LV2 instance.
LV2_URID mapUri(LV2_URID_Map_Handle handle, const char *uri) {
    auto &ids = *static_cast<std::map<std::string, LV2_URID> *>(handle);
    // The size is taken before the insertion, so numbering starts at 1 and leaves out 0, which LV2
    // reserves. A known URI keeps its first number, because emplace doesn't overwrite.
    return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
}

// The bundle path must end in a slash: the binary's name is appended directly, and instantiate
// receives the same string.
void lv2Instances(benchmark::State &state, const std::string &bundle, const std::string &binary) {
    // RTLD_NOW resolves the functions at load, so lazy binding doesn't show up in the creation
    // times. RTLD_LOCAL keeps one bundle's symbols from serving another.
    void *library = dlopen((bundle + binary).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return state.SkipWithError(dlerror());
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    const LV2_Descriptor *descriptor = entry != nullptr ? entry(0) : nullptr;
    if (descriptor == nullptr) {
        dlclose(library);
        return state.SkipWithError("the bundle's binary gives no plug-in");
    }
    // What hosts hand every instance: the URID map and the block lengths, as options.
    std::map<std::string, LV2_URID> ids;
    // Map, options and features are shared by all instances and stay on this stack frame until the
    // last is closed. URIs that the first instance adds are already there for the rest.
    LV2_URID_Map map{&ids, &mapUri};
    const std::int32_t blockLength = kBlockFrames;
    const LV2_URID intType = mapUri(&ids, LV2_ATOM__Int);
    // Minimum and maximum are equal, which announces a fixed 512 frames. The type was mapped first
    // and has URID 1, so these keys get 2, 3 and 4; the entry with key 0 ends the list.
    const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0, mapUri(&ids, LV2_BUF_SIZE__minBlockLength),
                                           sizeof blockLength, intType, &blockLength},
                                          {LV2_OPTIONS_INSTANCE, 0, mapUri(&ids, LV2_BUF_SIZE__maxBlockLength),
                                           sizeof blockLength, intType, &blockLength},
                                          {LV2_OPTIONS_INSTANCE, 0, mapUri(&ids, LV2_BUF_SIZE__nominalBlockLength),
                                           sizeof blockLength, intType, &blockLength},
                                          {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option *>(options)};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature *const features[] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};
    measureInstances(state, [&]() -> std::shared_ptr<void> {
        LV2_Handle handle = descriptor->instantiate(descriptor, kSampleRate, bundle.c_str(), features);
        if (handle == nullptr) return nullptr;
        // LV2 lets a plug-in leave activate and deactivate null, but not instantiate or cleanup.
        if (descriptor->activate != nullptr) descriptor->activate(handle);
        return std::shared_ptr<void>(handle, [descriptor](void *instance) {
            if (descriptor->deactivate != nullptr) descriptor->deactivate(instance);
            descriptor->cleanup(instance);
        });
    });
    // Only now is no instance left; their deleters call code in this library, so closing it
    // earlier would unmap that code under them.
    dlclose(library);
}

void ourVst2(benchmark::State &state) {
    vst2Instances(state, hosting::vst2::moduleNextToExecutable("Quorvane"));
}
void ourLv2(benchmark::State &state) {
    lv2Instances(state, besideExecutable("Quorvane.lv2/"), "quorvane_dsp.so");
}
// The peer, Debian's DPF synth Nekobi, in the two of these formats it comes in.
void peerVst2(benchmark::State &state) {
    // A fixed install path: where the peer is absent, loading fails, this benchmark reports the
    // error and the others still run.
    vst2Instances(state, "/usr/lib/vst/Nekobi-vst.so");
}
void peerLv2(benchmark::State &state) {
    lv2Instances(state, "/usr/lib/lv2/Nekobi.lv2/", "Nekobi_dsp.so");
}

// A fixed count also keeps the library from rerunning the function to find one, which would
// measure the first instance again in a process that had already loaded the module. The
// milliseconds cover a whole pass of 64; the counters are per instance.
BENCHMARK(ourVst2)->Name("format_instances/vst2")->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(clapInstances)->Name("format_instances/clap")->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(vst3Instances)->Name("format_instances/vst3")->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(ourLv2)->Name("format_instances/lv2")->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(peerVst2)->Name("format_instances/nekobi_vst2")->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(peerLv2)->Name("format_instances/nekobi_lv2")->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
}  // namespace quorvane::bench
