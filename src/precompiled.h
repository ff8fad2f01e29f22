// SPDX-License-Identifier: GPL-3.0-or-later
// The standard and Qt headers that most of Tarnel's sources read, compiled once per build
// instead of once per source file (target_precompile_headers in src/CMakeLists.txt and
// tests/CMakeLists.txt). Only stable, widely read headers belong here: none of the project's
// own (a change to one would rebuild everything) and none of a desktop's (X11, Wayland, GLib
// and AT-SPI stay in the files of src/platform/ that use them). A source file still includes
// what it uses: a build configured with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON compiles
// without this file.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>
