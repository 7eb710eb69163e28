// What quorvane-host prints: the plug-in's identity, its parameters and the closing summary.
#pragma once

#include <cstdio>
#include <string>

#include "hosting/block_renderer.h"
#include "hosting/hosted_instrument.h"

namespace quorvane::host {

// The plug-in's path, then the rows its format describes it with.
void printIdentity(std::FILE *out, const std::string &path, HostedInstrument &instrument);
// One row per parameter: index, name, value, display text and label.
void printParameters(std::FILE *out, HostedInstrument &instrument);
// Automation and MIDI requests the plug-in made while it was loaded and played.
void printHostRequests(std::FILE *out, const HostedInstrument &instrument);

// The one line that ends every successful run: length, peak and speed, and the samples that the
// file's format could not hold.
std::string summaryLine(const std::string &outputPath, const RenderResult &result, int sampleRate, int channels,
                        std::int64_t clippedSamples);

}  // namespace quorvane::host
