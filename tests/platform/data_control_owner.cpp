// SPDX-License-Identifier: GPL-3.0-or-later
// A Wayland clipboard owner that misbehaves on purpose, for the Wayland pasteboard's tests.
// It owns the clipboard through data control, offering one MIME type, and then:
//   data_control_owner silent MIME    keeps every requestor's pipe open and never writes
//   data_control_owner endless MIME   writes zeros to every requestor until it closes its end
// Prints "ready" once the compositor has taken the offer; runs until killed.
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace {

bool endless = false;
std::vector<int> held;
wl_seat* seat = nullptr;
zwlr_data_control_manager_v1* manager = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}

void globalRemove(void*, wl_registry*, uint32_t) {}

void send(void*, zwlr_data_control_source_v1*, const char*, int32_t fd) {
    if (!endless) {
        held.push_back(fd);  // never written, never closed
        return;
    }
    static const std::vector<char> zeros(65536, 0);
    // Blocking writes until the requestor closes its end (EPIPE, the signal ignored).
    while (::write(fd, zeros.data(), zeros.size()) > 0 || errno == EINTR) {
    }
    ::close(fd);
}

void cancelled(void*, zwlr_data_control_source_v1*) {
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: data_control_owner silent|endless MIME\n");
        return 2;
    }
    endless = std::string(argv[1]) == "endless";
    ::signal(SIGPIPE, SIG_IGN);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    static const wl_registry_listener registryListener{global, globalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !manager) return 1;
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
    static const zwlr_data_control_source_v1_listener sourceListener{send, cancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    zwlr_data_control_source_v1_offer(source, argv[2]);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
