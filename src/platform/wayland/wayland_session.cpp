// SPDX-License-Identifier: GPL-3.0-or-later
// The session's kind from the environment, and the Wayland compositor's interfaces from a
// short-lived connection of our own (Qt's connection does not exist yet at this point).
#include <wayland-client.h>

#include "platform/desktop_session.h"

namespace {

void addGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    static_cast<QStringList*>(data)->append(QString::fromLatin1(interface));
}

void removeGlobal(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {addGlobal, removeGlobal};

}  // namespace

DesktopSession readDesktopSession() {
    DesktopSession session;
    const bool waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    session.wayland =
        waylandDisplay || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!waylandDisplay) return session;

    wl_display* display = wl_display_connect(nullptr);
    if (!display) return session;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &session.waylandGlobals);
    session.compositorAnswered = wl_display_roundtrip(display) >= 0;
    if (!session.compositorAnswered) session.waylandGlobals.clear();
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return session;
}
