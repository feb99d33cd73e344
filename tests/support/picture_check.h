// Exact comparison of pictures, with the first differing pixel in the failure message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A width x height picture of colour background.
std::vector<std::uint8_t> blank_picture(int width, int height, std::uint8_t background = 0);

// Compares two width x height pictures byte for byte. On a difference the message names
// the first differing pixel, both values there, and how many pixels differ in all.
::testing::AssertionResult pictures_equal(const std::uint8_t* actual, const std::uint8_t* expected,
                                          int width, int height);
