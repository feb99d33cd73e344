// A test fixture that starts every test on a freshly switched-on headless machine with
// the display state as it is at program start.
#pragma once

#include <gtest/gtest.h>

// Puts the headless machine, Vesa and the low-level module's state back to their state
// at program start.
void reset_display_state();

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_display_state(); }
};
