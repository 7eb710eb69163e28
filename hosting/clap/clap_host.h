// The host's side of the CLAP interface, which every ClapInstance hands its plug-in: the host
// record's callbacks and the extensions we offer (thread check, parameters, state, log, timers,
// file descriptors, editor and latency).
#pragma once

#include "interfaces/clap.h"

namespace quorvane::hosting::clap {

// Points the record's callbacks at ours; its hostData must be the ClapInstance it belongs to.
void connectHostCalls(::clap::Host &host);

}  // namespace quorvane::hosting::clap
