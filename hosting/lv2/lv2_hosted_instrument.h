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
#include "hosting/lv2/lv2_instrument.h"

namespace quorvane::host {

// Whether `path` names an LV2 plug-in: a bundle (a directory holding a manifest.ttl), or a URI
// that is no file.
bool looksLikeLv2(const std::string &path);

std::unique_ptr<HostedInstrument> openLv2Instrument(const std::string &path, const std::string &id,
                                                    const InstanceSettings &settings, std::string &error);
// The same around an instrument already loaded, with settings of the caller's own.
std::unique_ptr<HostedInstrument> hostLv2Instrument(std::unique_ptr<lv2::Lv2Instrument> instrument,
                                                    const InstanceSettings &settings);

// The first feature the plug-in's X11 editor requires that the editor host does not offer;
// empty when there is none (or no editor). Such an editor is not opened.
std::string unofferedEditorFeature(const lv2::Lv2Instrument &instrument);

}  // namespace quorvane::host
