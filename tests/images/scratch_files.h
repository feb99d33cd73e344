// File names of a test's own: the tests of a folder run side by side in one working
// folder, so each file name carries the name of the test that writes it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

inline std::string unique_name(const std::string& file) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = std::string(test->test_suite_name()) + "." + test->name() + ".";
    std::replace(prefix.begin(), prefix.end(), '/', '_');
    return prefix + file;
}
