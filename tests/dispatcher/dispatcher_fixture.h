// The dispatcher's routines called in this process: a temporary installation
// folder as the current directory with drive C: in it, headless and silent,
// the run record fresh. start_drive() puts a service drive there and probes
// and binds it as the start-up does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "screen/service.h"
#include "tests/support/files.h"
#include "tools/install_service.h"

namespace vx::test {

class DispatcherInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VX_DISPLAY", "none", 1);
        ::setenv("VX_SOUND", "off", 1);
        ::setenv("VX_DRIVE_C", (dir_.path() / "C").c_str(), 1);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        vx::run = vx::RunState{};
    }
    void TearDown() override {
        vx::service_stop(false);
        std::filesystem::current_path(old_);
    }
    void start_drive(bool monochrome = false) {
        vx::ServiceImageOptions options;
        options.monochrome = monochrome;
        ASSERT_TRUE(vx::install_service_drive(dir_.path() / "C", options));
        vx::probe_service();
        vx::set_home_path();
        vx::bind_service();
    }

    TempDir dir_;
    std::filesystem::path old_;
};

}  // namespace vx::test
