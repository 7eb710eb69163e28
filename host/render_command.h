// Rendering a MIDI file through a plug-in: everything quorvane-host does besides `validate`.
// Builds where an audio file library is available; elsewhere render_unavailable.cpp stands in.
#pragma once

namespace quorvane::host {

// The command line as main() received it. Returns the process's exit code.
int runRender(int argc, char **argv);

}  // namespace quorvane::host
