// SPDX-License-Identifier: GPL-3.0-or-later
// The headers nearly every test reads, compiled once for all the test programs: the tree's
// own precompiled set and GoogleTest (see tests/CMakeLists.txt).
#pragma once

#include "../src/precompiled.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
