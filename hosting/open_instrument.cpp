// The one place that tells the formats apart: each loader claims the files of its format here.
#include "hosting/clap/clap_instrument.h"
#include "hosting/hosted_instrument.h"
#include "hosting/plugin_format.h"
#include "hosting/vst2/vst2_instrument.h"
#include "hosting/vst3/vst3_instrument.h"
#if !defined(_WIN32)
#include "hosting/lv2/lv2_instrument.h"
#endif

namespace quorvane::host {

std::unique_ptr<HostedInstrument> openInstrument(const std::string &path, const std::string &id,
                                                 const InstanceSettings &settings, std::string &error) {
    switch (pluginFormatOf(path)) {
    case PluginFormat::Clap:
        return hosting::clap::openClapInstrument(path, id, settings, error);
    case PluginFormat::Vst3:
        return hosting::vst3::openVst3Instrument(path, id, settings, error);
    case PluginFormat::Lv2:
#if !defined(_WIN32)
        // LV2 plug-ins come as bundle directories, or by URI from the bundles installed.
        return hosting::lv2::openLv2Instrument(path, id, settings, error);
#else
        break;
#endif
    case PluginFormat::Vst2:
        break;
    }
    // Anything no other format claims is tried as a VST 2 module (.so, .dll), whose loader says
    // plainly what it is not.
    return hosting::vst2::openVst2Instrument(path, id, settings, error);
}

}  // namespace quorvane::host
