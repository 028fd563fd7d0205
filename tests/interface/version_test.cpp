// SPDX-License-Identifier: MIT
// The library's version as it reports it at run time, and the header's macros.
#include <gtest/gtest.h>

#include <string>

#include "wordmarc/wordmarc.h"

namespace {

TEST(VersionTest, LibraryReportsTheVersionOfItsHeader) {
    EXPECT_STREQ(XfGetVersion(), WORDMARC_VERSION_STRING);
    const std::string expected = std::to_string(WORDMARC_VERSION_MAJOR) + "." +
                                 std::to_string(WORDMARC_VERSION_MINOR) + "." +
                                 std::to_string(WORDMARC_VERSION_PATCH);
    EXPECT_EQ(expected, WORDMARC_VERSION_STRING);
}

// The combined number orders versions as their parts do, also where a part
// reaches two or three digits.
TEST(VersionTest, CombinedNumberOrdersVersions) {
    EXPECT_EQ(WORDMARC_MAKE_VERSION(1, 2, 3), 1002003L);
    EXPECT_LT(WORDMARC_MAKE_VERSION(1, 9, 999), WORDMARC_MAKE_VERSION(1, 10, 0));
    EXPECT_LT(WORDMARC_MAKE_VERSION(1, 999, 999), WORDMARC_MAKE_VERSION(2, 0, 0));
    EXPECT_EQ(WORDMARC_VERSION_NUMBER,
              WORDMARC_MAKE_VERSION(WORDMARC_VERSION_MAJOR, WORDMARC_VERSION_MINOR,
                                    WORDMARC_VERSION_PATCH));
}

}  // namespace
