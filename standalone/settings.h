// The knob settings kept between runs: the seven parameter values in a small text file.
//
//     quorvane settings 1
//     FrqTarg 0.5
//     ... one line for each parameter, in index order, named as the plug-in names them
//
// Values are written in the shortest form that reads back as the same 32-bit float. Reading is
// strict: anything but exactly this (another header or version, a missing, extra or misplaced
// line, a value that is not a number within the parameter's range) makes the whole file unusable,
// and the instrument starts from its defaults.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/parameter_table.h"

namespace quorvane::standalone {

inline constexpr std::string_view kSettingsHeader = "quorvane settings 1";

// $XDG_CONFIG_HOME/quorvane/settings, or ~/.config/quorvane/settings; empty when neither
// can be found (no absolute XDG_CONFIG_HOME and no home directory).
std::string settingsPath();

std::string formatSettings(const ParameterValues &values);
bool parseSettings(std::string_view text, ParameterValues &values);

// A settings path that is a symbolic link (dotfile managers keep the file elsewhere and link it
// into place) is read through the link and written through it: the link stays. Only a regular
// file is read or written: a link to anything else (a device, a FIFO, a socket, a folder) or
// into a loop is unusable, and what it names is never opened, renamed or replaced.

enum class LoadResult { Loaded, Missing, Unusable };
// `why` says in a few words what was wrong with an unusable file.
LoadResult loadSettings(const std::string &path, ParameterValues &values, std::string &why);
// Creates the folder if needed and replaces the file whole (a temporary file renamed over it, with
// the old file's permissions), so an interrupted save leaves the previous settings.
bool saveSettings(const std::string &path, const ParameterValues &values, std::string &error);

// Moves an unusable settings file (one of a later version, say, or edited by hand) out of the way
// of the next save, to the first name beside it that nothing has: "settings.ignored", then
// "settings.ignored-2" and so on. Through a link to a regular file, that file is moved; an
// unusable link is moved itself, within the settings folder. Answers the new path; empty, with
// `error`, when it stays.
std::string setAsideSettings(const std::string &path, std::string &error);

}  // namespace quorvane::standalone
