// An LV2 instrument behind the format-neutral interface, its X11 editor included: the editor's
// writes go to the plug-in's ports before its next block, and each idle sends the editor the
// control ports' values, as LV2 hosts do.
//
// Parameters are the plug-in's control inputs in port order, with the port's own values: LV2 has
// no normalised scale, and for an instrument whose ranges are 0 to 1 the values are those of its
// VST 2 build.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_instrument.h"
#include "hosting/lv2/lv2_instance.h"

namespace quorvane::hosting::lv2 {

std::unique_ptr<host::HostedInstrument> openLv2Instrument(const std::string &path, const std::string &id,
                                                          const host::InstanceSettings &settings, std::string &error);
// The same around an instrument already loaded, with settings of the caller's own.
std::unique_ptr<host::HostedInstrument> hostLv2Instrument(std::unique_ptr<Lv2Instance> instrument,
                                                          const host::InstanceSettings &settings);

// The first feature the plug-in's X11 editor requires that the editor host does not offer;
// empty when there is none (or no editor). Such an editor is not opened.
std::string unofferedEditorFeature(const Lv2Instance &instrument);

}  // namespace quorvane::hosting::lv2
