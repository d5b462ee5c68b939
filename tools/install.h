// The installation vx install makes (tools/install.cpp), for the commands
// that make one themselves without its command line (vx solve's runs).
#pragma once

#include <filesystem>
#include <string>

#include "common/host_settings.h"
#include "tools/install_service.h"

namespace vx {

// The options of the environment file that vx install sets.
struct EnvironmentOptions {
    int objective_mode = 1;          // odd = minimize, even = maximize; MOD 4 >= 2 = dual method
    std::string objective_name = "COST";
    int trace_interval = 10;
    int trace_flags = 0;
    int option_bits = 12;            // 8 = raw-solution heading, 4 = tableau report
    float zero_threshold = 1E-06f;
    int tune_record = 1;             // 0 = tunes off, 1 = title tunes and the tune key on
    int display_override = 2;        // 1 = run a colour adapter as a monochrome one, 2 = as it is
    float time_per_cell = 0.0001f;
};

// What an installation is made of: vx install's options.
struct InstallRequest {
    ServiceImageOptions service;
    EnvironmentOptions env;
    bool minimal = false;  // what a batch run needs: no texts, tunes, sample plans or launcher
    HostSettings host;     // VX-HOST.CON, written only when a setting differs from the defaults
    // DIR is a folder its caller has just made for itself and holds nothing
    // of an installation (a run's fresh folder): its files are made there
    // at once, each created new (none can be in the way), not written
    // beside and renamed over one that may be there. With `minimal` only.
    bool fresh_folder = false;
};

// Makes the installation of `request` in DIR, as vx install does: its exit
// status (0, or EXIT_FAILED with the reason on standard error).
int make_installation(const std::filesystem::path& dir, const InstallRequest& request);

}  // namespace vx
