// Quorvane.clap of this build, loaded once for all of a test program's cases.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hosting/clap/clap_module.h"
#include "tests/clap/clap_test_paths.h"

namespace quorvane::testing {

inline const hosting::clap::ClapModule &clapModule() {
    static const std::unique_ptr<hosting::clap::ClapModule> module = [] {
        std::string error;
        auto loaded = hosting::clap::ClapModule::load(clapTestModule("Quorvane"), error);
        EXPECT_NE(loaded, nullptr) << error;
        return loaded;
    }();
    return *module;
}

}  // namespace quorvane::testing
