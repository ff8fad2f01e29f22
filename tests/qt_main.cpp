// SPDX-License-Identifier: GPL-3.0-or-later
// main() for tests that need a Qt application object (widgets, fonts, clipboard, timers).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
