// Settings of this host that no file of the suite carries: what VX-OPT does
// beyond the steps every installation keeps, asked for per installation or
// per run.
//
//   VX-HOST.CON   a text file in the installation's root (beside VX-ENV.CON),
//                 written by `vx install --ranges --slack-start`; one setting
//                 a line, `ranges on|off`, `start slack|artificial`; other
//                 lines are passed over, a missing file means the defaults
//   VX_RANGES     on|off, for one run (vx solve --ranges, the session's
//                 ranging key); wins over the file
//   VX_START      slack|artificial, for one run (vx solve --start); wins
//                 over the file
//
// Defaults: no ranging, the artificial start, so that an installation keeps
// the suite's own files and traces byte for byte unless it asks otherwise.
#pragma once

#include <string>
#include <string_view>

namespace vx {

inline constexpr const char* HOST_SETTINGS_FILE = "VX-HOST.CON";
inline constexpr const char* RANGES_VARIABLE = "VX_RANGES";
inline constexpr const char* START_VARIABLE = "VX_START";

struct HostSettings {
    bool ranges = false;       // VX-OPT writes the sensitivity ranges of the optimum
    bool slack_start = false;  // a <= row whose limit is 0 or more starts on its slack
};

// The settings a text of VX-HOST.CON gives, over `base`.
HostSettings parse_host_settings(std::string_view text, HostSettings base = {});
// The file's text for `settings` (CR LF lines, as the suite's texts).
std::string host_settings_text(const HostSettings& settings);
// VX-HOST.CON of the current folder (through the host file layer; a link
// or a damaged file counts as missing), then VX_RANGES and VX_START.
HostSettings read_host_settings();

// A chain started with ranging for its run alone (the session's Alt-R):
// VX_RANGES=on for the programs it starts, the starter's own VX_RANGES kept
// in RANGES_KEPT_VARIABLE ("-" for none) until the chain hands back, and
// then put back as it was. Putting back without a kept value leaves
// VX_RANGES alone; true when there was one (the chain had ranging asked).
inline constexpr const char* RANGES_KEPT_VARIABLE = "VX_RANGES_KEPT";
void ask_ranges_for_chain();
bool end_ranges_of_chain();

}  // namespace vx
