// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tarnel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include "app/reopen_port.h"

Tarnel::Tarnel(PlatformServices platform) : sys(platform) {}

Tarnel::~Tarnel() {
    // Icons being made hand their result to this controller: they end first.
    QThreadPool::globalInstance()->waitForDone();
    releaseViews();
}
