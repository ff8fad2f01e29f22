// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every fake platform service in one place, wired into the PlatformServices a controller
// takes. Support, runtime and configuration folders live in a temporary directory removed with the
// object.

#include <QTemporaryDir>

#include "app/tarnel.h"
#include "fake/fake_accessibility.h"
#include "fake/fake_clock.h"
#include "fake/fake_hot_keys.h"
#include "fake/fake_input_observers.h"
#include "fake/fake_message_ports.h"
#include "fake/fake_notifications.h"
#include "fake/fake_pasteboard.h"
#include "fake/fake_paths.h"
#include "fake/fake_secure_input.h"
#include "fake/fake_settings.h"
#include "fake/fake_status_item.h"
#include "fake/fake_synthetic_keys.h"
#include "fake/fake_workspace.h"

struct FakePlatform {
    QTemporaryDir root;
    FakePasteboards pasteboards;
    FakeWorkspace workspace;
    FakeSettings settings;
    // filePath() only joins names, so "data" becomes a path under root and no folder is created
    // here.
    FakePaths paths{root.filePath(QStringLiteral("data")), root.filePath(QStringLiteral("run")),
                    root.filePath(QStringLiteral("config"))};
    FakeSingleInstance instance;
    FakeClock clock;
    FakeTimers timers{clock};
    FakeStatusItem statusItem;
    FakeHotKeys hotKeys;
    FakeKeyObserver keyObserver;
    FakeMouseObserver mouseObserver;
    FakeSyntheticKeys syntheticKeys;
    FakeSecureInput secureInput;
    FakeAccessibility accessibility{clock};
    FakeMessagePorts messagePorts;
    FakeNotifications notifications;

    // The braces fill PlatformServices by position, so this order must follow its declaration.
    PlatformServices services() {
        return PlatformServices{pasteboards, workspace,     settings,      paths,
                                instance,    clock,         timers,        statusItem,
                                hotKeys,     keyObserver,   mouseObserver, syntheticKeys,
                                secureInput, accessibility, messagePorts,  notifications};
    }
};
