// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/xcb_connection.h"

#include <cstdlib>
#include <cstring>

#include <xcb/res.h>

// Asks the X server which process stands behind a window, and wraps one connection for atom and
// property lookups. Each query sends its request and blocks on the reply at once; the null error
// pointer drops error details, so a failure shows only as a null reply. Replies are heap blocks
// that the caller frees. The constructor sets root_ only on success, and isValid() guards atom()
// and property().
qint64 windowProcess(xcb_connection_t* c, xcb_window_t window) {
    // A request of a missing extension would break the connection.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    if (!res || !res->present || window == XCB_NONE) return -1;
    xcb_res_client_id_spec_t client{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t* reply =
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &client), nullptr);
    if (!reply) return -1;
    qint64 pid = -1;
    // With no values in the reply the loop never runs and pid stays -1; with several, the last one
    // wins.
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
         xcb_res_client_id_value_next(&it)) {
        // Only the process id was asked for, so every value is one.
        if (xcb_res_client_id_value_value_length(it.data) >= 1) {
            // The length counts 32-bit words, so one is enough for this read.
            pid = *xcb_res_client_id_value_value(it.data);
        }
    }
    std::free(reply);
    return pid;
}

qint64 windowOwnerProcess(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmPid) {
    const qint64 server = windowProcess(c, window);
    // Both -1 and 0 fall through to the window's own property.
    if (server > 0) return server;
    if (window == XCB_NONE || netWmPid == XCB_NONE) return -1;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    qint64 pid = -1;
    // A property of another type comes back with no value bytes, so the length test rejects it
    // before the read.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return pid > 0 ? pid : -1;
}

XcbConnection::XcbConnection() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure, so connection_ stays set for the destructor
    // to release, while root_ stays XCB_NONE.
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem) root_ = it.data->root;
}

XcbConnection::~XcbConnection() {
    if (connection_) xcb_disconnect(connection_);
}

bool XcbConnection::isValid() const {
    return connection_ && !xcb_connection_has_error(connection_) && root_ != XCB_NONE;
}

xcb_atom_t XcbConnection::atom(const char* name) {
    const QByteArray key(name);
    auto it = atoms_.constFind(key);
    // The cache is read before the validity check, so known atoms still resolve after the
    // connection breaks.
    if (it != atoms_.constEnd()) return *it;
    if (!isValid()) return XCB_NONE;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    // Failures are not cached, so a later call asks again.
    if (atom != XCB_NONE) atoms_.insert(key, atom);
    return atom;
}

std::optional<XcbConnection::Property> XcbConnection::property(xcb_window_t window,
                                                               xcb_atom_t property,
                                                               qint64 maxBytes) {
    if (!isValid() || window == XCB_NONE || property == XCB_NONE) return std::nullopt;
    // The length is requested in 4-byte units, rounded up: 65536 bytes become 16384.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         uint32_t((maxBytes + 3) / 4)),
        nullptr);
    // A missing property still gives a reply, with type XCB_NONE.
    if (!reply || reply->type == XCB_NONE) {
        std::free(reply);
        return std::nullopt;
    }
    Property out;
    out.type = reply->type;
    out.format = reply->format;
    // QByteArray copies the bytes, so the reply can be freed before returning.
    out.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return out;
}
