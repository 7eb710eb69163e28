// The one place that tells the formats apart: each loader claims the files of its format here.
#include "hosting/clap/clap_instrument.h"
#include "hosting/hosted_instrument.h"
#include "hosting/vst2/vst2_instrument.h"

namespace quorvane::host {

std::unique_ptr<HostedInstrument> openInstrument(const std::string &path, const std::string &id,
                                                 const InstanceSettings &settings, std::string &error) {
    if (isClapPath(path)) return openClapInstrument(path, id, settings, error);
    // Anything no other format claims is tried as a VST 2 module (.so, .dll), whose loader says
    // plainly what it is not.
    return openVst2Instrument(path, id, settings, error);
}

}  // namespace quorvane::host
