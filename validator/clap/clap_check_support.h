// The tools the CLAP checks share: the module under test, instances that fail the check when they
// cannot be made, blocks rendered with every sample inspected, and random events.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hosting/clap/clap_instance.h"
#include "hosting/clap/clap_module.h"
#include "validator/probe.h"

namespace quorvane::host::validator::clap_checks {

using hosting::clap::ClapInstance;
using hosting::clap::ClapModule;
using hosting::clap::ClapSettings;

inline constexpr std::uint32_t kLargestBlock = 4096;
// A factory with more plug-ins than this has its first ones checked.
inline constexpr std::size_t kMostPluginsChecked = 8;

// Destroys an instance as its own step, so that a crash there is reported as one.
struct ClosingInstance {
    Probe *probe;
    void operator()(ClapInstance *instance) const;
};
using Instance = std::unique_ptr<ClapInstance, ClosingInstance>;

class ClapSubject {
public:
    explicit ClapSubject(Probe &probe);
    ~ClapSubject();
    ClapSubject(const ClapSubject &) = delete;
    ClapSubject &operator=(const ClapSubject &) = delete;

    const ClapModule &module() const { return *module_; }
    // The ids of the plug-ins checked, in the factory's order.
    std::vector<std::string> pluginIds() const;
    // A new instance, activated and processing, its outputs filled with not-a-number before each
    // block so that what the plug-in leaves unwritten shows.
    Instance instance(const std::string &id, ClapSettings settings = {44100.0, kLargestBlock});

private:
    Probe &probe_;
    std::unique_ptr<ClapModule> module_;
};

// Processes one block and fails the check on an error status, a non-finite or unwritten sample,
// or a write past the block's end. `where` says what the block belongs to, for the report.
void processBlock(Probe &probe, ClapInstance &instance, std::uint32_t frames, const std::string &where);

// Adds `count` random note events in both dialects (note on, off and choke, MIDI notes and
// controllers) at random frames within `frames`, in time order.
void addRandomNotes(hosting::clap::InputEventList &events, std::mt19937 &random, std::uint32_t frames, int count);

std::uint32_t uniform(std::mt19937 &random, std::uint32_t low, std::uint32_t high);

// A value for a report, with every digit that tells it apart from its neighbours.
std::string number(double value);

}  // namespace quorvane::host::validator::clap_checks
