// What quorvane-host prints: the plug-in's identity, its parameters and the closing summary.
#pragma once

#include <cstdio>
#include <string>

#include "host/block_renderer.h"
#include "host/plugin_instance.h"

namespace quorvane::host {

// A unique id as its four characters where they are printable, always with its hex value.
std::string describeUniqueId(std::int32_t id);

void printIdentity(std::FILE *out, const std::string &path, PluginInstance &instance);
// One row per parameter: index, name, value, display text and label.
void printParameters(std::FILE *out, PluginInstance &instance);
// Automation and MIDI requests the plug-in made while it was loaded and played.
void printHostRequests(std::FILE *out, const PluginInstance &instance);

// The one line that ends every successful run: length, peak and speed, and the samples that the
// file's format could not hold.
std::string summaryLine(const std::string &outputPath, const RenderResult &result, int sampleRate, int channels,
                        std::int64_t clippedSamples);

}  // namespace quorvane::host
