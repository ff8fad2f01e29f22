// SPDX-License-Identifier: GPL-3.0-or-later
// A misbehaving CLIPBOARD owner for the end-to-end tests of the selection reader.
//   selection_owner hang               takes CLIPBOARD and never answers
//   selection_owner targets N          offers N distinct targets
//   selection_owner long-targets N     offers UTF8_STRING and N distinct targets of 60000 bytes
//   selection_owner bad-targets        answers TARGETS with 7 bytes of format 8
//   selection_owner bad-utf8           offers UTF8_STRING whose bytes are not UTF-8
//   selection_owner big N              offers UTF8_STRING of N bytes in one property
//   selection_owner incr-declared N    offers UTF8_STRING through INCR declaring N bytes
//   selection_owner incr-endless       INCR whose chunks never end
//   selection_owner incr-lying         INCR declaring 16 bytes, then sending 64 KiB chunks
//   selection_owner incr-stall         INCR that sends one chunk and then goes silent
//   selection_owner incr-cut           INCR whose second chunk is deleted before it can be read
//   selection_owner incr-targets       answers TARGETS through INCR, well formed but slow: one
//                                      atom per chunk, each sent 1.5 s after it is asked for
//   selection_owner repeated-targets   answers TARGETS with one fresh 1000-byte name repeated
//                                      1023 times, then takes CLIPBOARD again (a new change)
//   selection_owner silent-data        offers text and images in TARGETS, never answers for data
// It prints "ready" once it owns CLIPBOARD and runs until killed or until it loses it. With
// TARNEL_SELECTION=PRIMARY in its environment it misbehaves as the owner of PRIMARY instead.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c;
xcb_window_t window;

xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

void notify(const xcb_selection_request_event_t* req, xcb_atom_t property) {
    xcb_selection_notify_event_t ev{};
    ev.response_type = XCB_SELECTION_NOTIFY;
    ev.time = req->time;
    ev.requestor = req->requestor;
    ev.selection = req->selection;
    ev.target = req->target;
    ev.property = property;
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    const long n = argc > 2 ? atol(argv[2]) : 0;
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* selection = getenv("TARNEL_SELECTION");
    const xcb_atom_t clipboard = atom(selection ? selection : "CLIPBOARD"),
                     targets = atom("TARGETS"), utf8 = atom("UTF8_STRING"), incr = atom("INCR");
    std::vector<xcb_atom_t> offered{targets, utf8};
    long freshNames = 0;
    if (mode == "silent-data") offered = {targets, utf8, atom("image/png"), atom("image/tiff")};
    if (mode == "targets" || mode == "long-targets") {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (long i = 0; i < n; ++i) {
            std::string name = "x-tarnel-test-target-" + std::to_string(i);
            if (mode == "long-targets") name.resize(60000, 'x');
            cookies.push_back(xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()));
        }
        offered = {targets};
        if (mode == "long-targets") offered.push_back(utf8);
        for (auto& cookie : cookies) {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
            offered.push_back(r->atom);
            free(r);
        }
    }
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (!owner || owner->owner != window) return 1;
    free(owner);
    printf("ready\n");
    fflush(stdout);

    // The requestor and property of a running INCR transfer, and what is left to send.
    xcb_window_t incrWindow = XCB_NONE;
    xcb_atom_t incrProperty = XCB_NONE;
    long chunksSent = 0;
    const std::vector<char> chunk(65536, 'x');

    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const int type = e->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) return 0;
        if (type == XCB_SELECTION_REQUEST && mode != "hang") {
            auto* req = reinterpret_cast<xcb_selection_request_event_t*>(e);
            const xcb_atom_t property = req->property ? req->property : req->target;
            if (req->target == targets) {
                if (mode == "repeated-targets") {
                    std::string name = "x-tarnel-fresh-" + std::to_string(freshNames++);
                    name.resize(1000, 'x');
                    offered.assign(1024, atom(name.c_str()));
                    offered[0] = targets;
                }
                if (mode == "incr-targets") {
                    const uint32_t declared = uint32_t(offered.size() * 4);
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &mask);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, incr,
                                        32, 1, &declared);
                    incrWindow = req->requestor;
                    incrProperty = property;
                    chunksSent = 0;
                } else if (mode == "bad-targets") {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property,
                                        XCB_ATOM_ATOM, 8, 7, "garbage");
                } else {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property,
                                        XCB_ATOM_ATOM, 32, uint32_t(offered.size()),
                                        offered.data());
                }
                notify(req, property);
                if (mode == "repeated-targets") {
                    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                    xcb_flush(c);
                }
            } else if (mode == "silent-data") {
                // Never answers.
            } else if (req->target == utf8 && mode == "bad-utf8") {
                const char bytes[] = "abc\xff\xfe\xc3(def";
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, utf8, 8,
                                    sizeof bytes - 1, bytes);
                notify(req, property);
            } else if (req->target == utf8 && mode == "big") {
                const std::vector<char> bytes(size_t(n), 'b');
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, utf8, 8,
                                    uint32_t(bytes.size()), bytes.data());
                notify(req, property);
            } else if (req->target == utf8 && mode.rfind("incr", 0) == 0) {
                const uint32_t declared = mode == "incr-declared" ? uint32_t(n) : 16;
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &mask);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, incr, 32, 1,
                                    &declared);
                incrWindow = req->requestor;
                incrProperty = property;
                chunksSent = 0;
                notify(req, property);
            } else {
                notify(req, XCB_NONE);
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->window == incrWindow && p->atom == incrProperty &&
                p->state == XCB_PROPERTY_DELETE) {
                if (mode == "incr-targets") {
                    // One atom at a time, then the empty closing chunk.
                    if (chunksSent <= long(offered.size())) {
                        usleep(1500 * 1000);
                        const bool last = chunksSent == long(offered.size());
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, incrWindow, incrProperty,
                                            XCB_ATOM_ATOM, 32, last ? 0 : 1,
                                            offered.data() + (last ? 0 : chunksSent));
                        ++chunksSent;
                        xcb_flush(c);
                    }
                    free(e);
                    continue;
                }
                if (mode == "incr-cut" && chunksSent < 2) {
                    // The second chunk is announced and gone before the requestor can read
                    // it: no other client is served between the two while the server is ours.
                    if (chunksSent == 1) xcb_grab_server(c);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, incrWindow, incrProperty, utf8, 8,
                                        uint32_t(chunk.size()), chunk.data());
                    if (chunksSent == 1) {
                        xcb_delete_property(c, incrWindow, incrProperty);
                        xcb_ungrab_server(c);
                    }
                    ++chunksSent;
                    xcb_flush(c);
                    free(e);
                    continue;
                }
                const bool more = mode == "incr-endless" || mode == "incr-lying" ||
                                  (mode == "incr-stall" && chunksSent == 0);
                if (more) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, incrWindow, incrProperty, utf8, 8,
                                        uint32_t(mode == "incr-endless" ? 1024 : chunk.size()),
                                        chunk.data());
                    ++chunksSent;
                    xcb_flush(c);
                }
            }
        }
        free(e);
    }
    return 0;
}
