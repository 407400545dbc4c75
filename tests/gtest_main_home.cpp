// SPDX-License-Identifier: MIT
// GoogleTest entry for tests without Qt that use the file system.
#include <gtest/gtest.h>

#include "private_home.h"

int main(int argc, char** argv) {
    UsePrivateHome();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
