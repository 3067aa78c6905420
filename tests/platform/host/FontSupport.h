// Tests that need an installed font or display skip without one, but fail when CI is set.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define KESTU_REQUIRE(condition, what)                                                  \
    do {                                                                                \
        if (!(condition)) {                                                             \
            if (std::getenv("CI") != nullptr) FAIL() << "missing under CI: " << (what); \
            GTEST_SKIP() << "not installed here: " << (what);                           \
        }                                                                               \
    } while (0)
