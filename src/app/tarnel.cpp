// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tarnel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/reopen_port.h"
#include "panel/shelf.h"

Tarnel::Tarnel(PlatformServices platform) : sys(platform) {}

// The panel owns its views; deleting it releases them all.
Tarnel::~Tarnel() {
    delete panel.data();
}
