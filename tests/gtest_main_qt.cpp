// SPDX-License-Identifier: MIT
// GoogleTest entry for tests that need a Qt application object (events, palette, fonts).
#include <gtest/gtest.h>

#include <QApplication>

#include "private_home.h"

int main(int argc, char** argv) {
    UsePrivateHome();
    ::testing::InitGoogleTest(&argc, argv);
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The system's error texts in English, whatever the machine's language.
    qputenv("LC_ALL", "C");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
