// SPDX-License-Identifier: GPL-3.0-or-later
// Measures a running desktop application on the real X display, with monotonic clocks:
//
//   live_probe launch [--log FILE] -- COMMAND [ARG]...
//       starts COMMAND and waits until its tray icon (a window of that process with
//       _XEMBED_INFO, embedded by the tray) is viewable; prints "pid=N tray_ms=T" and leaves
//       the process running.
//   live_probe panel --title TITLE [--pid PID] [--close]
//       presses Super+Shift+V and waits for the window named TITLE to become viewable and
//       then for its first paint (XDamage); prints "mapped_ms=M paint_ms=P". The keys are
//       held until the window is viewable (--tap releases them at once). With --close,
//       presses Escape afterwards until the window is no longer viewable.
//   live_probe type --title TITLE KEYSYM...
//       with the window named TITLE open, types each key and waits for the window's list area
//       (--area X,Y,W,H, default the history list) to be repainted; prints "KEYSYM ms=T".
//   live_probe close --title TITLE
//       presses Escape until the open window named TITLE is no longer viewable.
//   live_probe save --db FILE
//       presses Super+Alt+C and waits until a new row is committed in FILE's table clip
//       (read without locks when the journal goes away, and every 100 ms); prints
//       "save_ms=T kind=K".
//   live_probe run -- COMMAND [ARG]...
//       runs COMMAND to its end, output discarded; prints "run_ms=T status=S".
//
// Every wait has a deadline; a wait that runs out prints the reason and exits 1.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

[[noreturn]] void quit(const char* why) {
    std::fprintf(stderr, "live_probe: %s\n", why);
    std::exit(1);
}

// Windows come and go while they are looked at; such errors are expected and ignored.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

struct X {
    Display* dpy = nullptr;
    Window root = 0;
    int damageEvent = 0;
    Atom pidAtom = 0, embedAtom = 0, nameAtom = 0, utf8Atom = 0;

    X() {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) quit("cannot open the display");
        XSetErrorHandler(ignoreErrors);
        root = DefaultRootWindow(dpy);
        int a = 0, b = 0, c = 0, d = 0;
        if (!XTestQueryExtension(dpy, &a, &b, &c, &d)) quit("no XTest");
        int damageError = 0;
        if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) quit("no XDamage");
        int major = 1, minor = 1;
        XDamageQueryVersion(dpy, &major, &minor);
        pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
        embedAtom = XInternAtom(dpy, "_XEMBED_INFO", False);
        nameAtom = XInternAtom(dpy, "_NET_WM_NAME", False);
        utf8Atom = XInternAtom(dpy, "UTF8_STRING", False);
    }

    // Structure changes of every window below w, now and (through CreateNotify) later.
    void watchTree(Window w) {
        XSelectInput(dpy, w, SubstructureNotifyMask);
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, w, &r, &parent, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) watchTree(children[i]);
        if (children) XFree(children);
    }

    long pidOf(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && format == 32 && items == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    bool hasProperty(Window w, Atom property) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(dpy, w, property, 0, 0, False, AnyPropertyType,
                                              &type, &format, &items, &after, &data) ==
                               Success &&
                           type != None;
        if (data) XFree(data);
        return found;
    }

    std::string nameOf(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(dpy, w, nameAtom, 0, 256, False, utf8Atom, &type, &format,
                               &items, &after, &data) == Success &&
            data && format == 8)
            name.assign(reinterpret_cast<char*>(data), items);
        if (data) XFree(data);
        if (name.empty()) {
            char* plain = nullptr;
            if (XFetchName(dpy, w, &plain) && plain) name = plain;
            if (plain) XFree(plain);
        }
        return name;
    }

    bool viewable(Window w) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
    }

    // The window named `title` (and owned by `pid` when pid > 0): w itself or one of its
    // direct children (a window manager's frame holds the client).
    std::optional<Window> named(Window w, const std::string& title, long pid) {
        auto matches = [&](Window c) {
            return nameOf(c) == title && (pid <= 0 || pidOf(c) == pid);
        };
        if (matches(w)) return w;
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (XQueryTree(dpy, w, &r, &parent, &children, &count))
            for (unsigned i = 0; i < count && !found; ++i)
                if (matches(children[i])) found = children[i];
        if (children) XFree(children);
        return found;
    }

    std::optional<Window> findViewable(Window w, const std::string& title, long pid) {
        if (w != root && nameOf(w) == title && (pid <= 0 || pidOf(w) == pid) && viewable(w))
            return w;
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (XQueryTree(dpy, w, &r, &parent, &children, &count))
            for (unsigned i = 0; i < count && !found; ++i)
                found = findViewable(children[i], title, pid);
        if (children) XFree(children);
        return found;
    }

    // Waits up to `ms` for the next event; false when none came.
    bool next(XEvent& event, double ms) {
        if (XPending(dpy)) {
            XNextEvent(dpy, &event);
            return true;
        }
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        if (poll(&fd, 1, ms < 0 ? 0 : int(ms) + 1) <= 0 && !XPending(dpy)) return false;
        if (!XPending(dpy)) return false;
        XNextEvent(dpy, &event);
        return true;
    }

    void key(KeySym sym, bool down) {
        const KeyCode code = XKeysymToKeycode(dpy, sym);
        if (!code) quit("a key has no key code");
        XTestFakeKeyEvent(dpy, code, down, CurrentTime);
    }

    // Presses the modifiers, then the key (the moment returned).
    double press(const std::vector<KeySym>& modifiers, KeySym last) {
        for (KeySym m : modifiers) key(m, true);
        XSync(dpy, False);
        const double start = nowMs();
        key(last, true);
        XFlush(dpy);
        return start;
    }
    void release(const std::vector<KeySym>& modifiers, KeySym last) {
        key(last, false);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) key(*m, false);
        XFlush(dpy);
    }
    // Presses and releases at once; the moment of the press is returned.
    double chord(const std::vector<KeySym>& modifiers, KeySym last) {
        const double start = press(modifiers, last);
        release(modifiers, last);
        return start;
    }

    // The pointer out of the way, so no hover paints over the measured windows.
    void parkPointer() {
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), DisplayWidth(dpy, DefaultScreen(dpy)) - 1,
                             DisplayHeight(dpy, DefaultScreen(dpy)) - 1, CurrentTime);
        XSync(dpy, False);
    }
};

const double kDeadlineMs = 30000;

int launch(int argc, char** argv) {
    const char* log = "/dev/null";
    int i = 0;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (!std::strcmp(argv[i], "--log") && i + 1 < argc) log = argv[++i];
    if (i + 1 >= argc) quit("usage: launch [--log FILE] -- COMMAND [ARG]...");
    char** command = argv + i + 1;

    X x;
    x.watchTree(x.root);
    XSync(x.dpy, False);
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0) quit("cannot fork");
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        close(ConnectionNumber(x.dpy));
        execvp(command[0], command);
        _exit(127);
    }
    // Windows of the process that are embedded somewhere: the tray icon once viewable.
    std::set<Window> embedded;
    auto consider = [&](Window w) {
        if (!embedded.count(w) && x.pidOf(w) == pid && x.hasProperty(w, x.embedAtom))
            embedded.insert(w);
    };
    while (nowMs() - start < kDeadlineMs) {
        XEvent event;
        if (!x.next(event, 50)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) quit("the command ended before its tray icon showed");
            continue;
        }
        if (event.type == CreateNotify) {
            x.watchTree(event.xcreatewindow.window);
            continue;
        }
        if (event.type == ReparentNotify && event.xreparent.parent != x.root)
            consider(event.xreparent.window);
        else if (event.type == MapNotify)
            consider(event.xmap.window);
        else
            continue;
        for (Window w : embedded)
            if (x.viewable(w)) {
                std::printf("pid=%d tray_ms=%.3f\n", int(pid), nowMs() - start);
                return 0;
            }
    }
    quit("no tray icon within the deadline");
}

// Presses Escape until the window is no longer viewable.
bool closeWindow(X& x, Window panel) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        x.chord({}, XK_Escape);
        const double sent = nowMs();
        while (nowMs() - sent < 1000) {
            XEvent event;
            x.next(event, 50);
            if (!x.viewable(panel)) return true;
        }
    }
    return false;
}

int panel(int argc, char** argv) {
    std::string title;
    long pid = 0;
    bool close = false, tap = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--title") && i + 1 < argc) title = argv[++i];
        else if (!std::strcmp(argv[i], "--pid") && i + 1 < argc) pid = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--close")) close = true;
        else if (!std::strcmp(argv[i], "--tap")) tap = true;
    }
    if (title.empty()) quit("usage: panel --title TITLE [--pid PID] [--close] [--tap]");

    X x;
    x.parkPointer();
    if (x.findViewable(x.root, title, pid)) quit("the window is already open");
    x.watchTree(x.root);
    // A damage record on every window that exists or appears, so the first paint of the
    // window is seen however early it comes; the first paint time per window is kept.
    std::map<Window, Damage> damages;
    std::map<Window, double> firstPaint;
    std::function<void(Window)> track = [&](Window w) {
        if (!damages.count(w)) damages[w] = XDamageCreate(x.dpy, w, XDamageReportNonEmpty);
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x.dpy, w, &r, &parent, &children, &count))
            for (unsigned i = 0; i < count; ++i) track(children[i]);
        if (children) XFree(children);
    };
    Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.dpy, x.root, &r, &parent, &children, &count))
        for (unsigned i = 0; i < count; ++i) track(children[i]);
    if (children) XFree(children);
    XSync(x.dpy, False);
    // Paints from before the key press do not count.
    for (XEvent event; XPending(x.dpy);) XNextEvent(x.dpy, &event);
    for (auto& [w, damage] : damages) XDamageSubtract(x.dpy, damage, None, None);
    XSync(x.dpy, False);
    for (XEvent event; XPending(x.dpy);) XNextEvent(x.dpy, &event);

    // The keys are held until the window shows, as a hand holds them for a while (with --tap
    // they are released at once).
    const std::vector<KeySym> modifiers{XK_Super_L, XK_Shift_L};
    const double start = x.press(modifiers, XK_v);
    bool held = true;
    if (tap) {
        x.release(modifiers, XK_v);
        held = false;
    }
    std::optional<Window> shown;
    double mapped = -1;
    while (nowMs() - start < kDeadlineMs) {
        if (held && mapped >= 0) {
            x.release(modifiers, XK_v);
            held = false;
        }
        XEvent event;
        if (!x.next(event, 100)) continue;
        const double at = nowMs();
        if (event.type == x.damageEvent + XDamageNotify) {
            const auto& damage = reinterpret_cast<XDamageNotifyEvent&>(event);
            if (!firstPaint.count(damage.drawable)) firstPaint[damage.drawable] = at;
            XDamageSubtract(x.dpy, damage.damage, None, None);
        } else if (event.type == CreateNotify) {
            // A window created now has no children yet; its structure and paints are watched
            // without a round trip, so the events queued behind this one are not delayed.
            const Window w = event.xcreatewindow.window;
            XSelectInput(x.dpy, w, SubstructureNotifyMask);
            if (!damages.count(w)) damages[w] = XDamageCreate(x.dpy, w, XDamageReportNonEmpty);
        } else if (event.type == MapNotify && mapped < 0 && event.xmap.event == x.root) {
            // "Mapped" is the arrival of the map event that made the window viewable, which
            // is the map of a top-level window (its frame, or the window itself when it has
            // none); only those are looked at, before anything else is done, and the maps of
            // a frame's decorations are passed over without a round trip.
            if (!shown) shown = x.named(event.xmap.window, title, pid);
            if (shown && x.viewable(*shown)) mapped = at;
        }
        if (shown && mapped >= 0 && firstPaint.count(*shown)) {
            std::printf("mapped_ms=%.3f paint_ms=%.3f\n", mapped - start,
                        firstPaint[*shown] - start);
            std::fflush(stdout);
            if (held) x.release(modifiers, XK_v);
            if (close && !closeWindow(x, *shown)) quit("the window did not close");
            return 0;
        }
    }
    if (held) x.release(modifiers, XK_v);
    XSync(x.dpy, False);
    quit(shown ? "the window was not painted within the deadline"
               : "the window did not show within the deadline");
}

int type(int argc, char** argv) {
    std::string title;
    XRectangle area{16, 157, 608, 282};
    std::vector<std::string> keys;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--title") && i + 1 < argc) title = argv[++i];
        else if (!std::strcmp(argv[i], "--area") && i + 1 < argc) {
            int ax = 0, ay = 0, aw = 0, ah = 0;
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &ax, &ay, &aw, &ah) != 4) quit("bad --area");
            area = XRectangle{short(ax), short(ay), (unsigned short)aw, (unsigned short)ah};
        } else keys.emplace_back(argv[i]);
    }
    if (title.empty() || keys.empty()) quit("usage: type --title TITLE [--area X,Y,W,H] KEYSYM...");

    X x;
    x.parkPointer();
    const auto panel = x.findViewable(x.root, title, 0);
    if (!panel) quit("the window is not open");
    const Damage damage = XDamageCreate(x.dpy, *panel, XDamageReportRawRectangles);
    auto inArea = [&](const XRectangle& r) {
        return r.x < area.x + area.width && area.x < r.x + r.width &&
               r.y < area.y + area.height && area.y < r.y + r.height;
    };
    // Waits until the list area has had no paint for `quiet` ms; false after `limit` ms.
    auto settle = [&](double quiet, double limit) {
        const double begin = nowMs();
        double last = begin;
        while (nowMs() - last < quiet) {
            if (nowMs() - begin > limit) return false;
            XEvent event;
            if (!x.next(event, quiet - (nowMs() - last))) continue;
            if (event.type == x.damageEvent + XDamageNotify &&
                inArea(reinterpret_cast<XDamageNotifyEvent&>(event).area))
                last = nowMs();
        }
        return true;
    };
    XSync(x.dpy, False);
    if (!settle(300, kDeadlineMs)) quit("the list never stopped painting");
    for (const std::string& name : keys) {
        const KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol) quit("unknown key name");
        const double start = x.chord({}, sym);
        double painted = -1;
        while (painted < 0 && nowMs() - start < kDeadlineMs) {
            XEvent event;
            if (!x.next(event, 100)) continue;
            if (event.type == x.damageEvent + XDamageNotify &&
                inArea(reinterpret_cast<XDamageNotifyEvent&>(event).area))
                painted = nowMs();
        }
        if (painted < 0) quit("the list was not repainted within the deadline");
        std::printf("%s ms=%.3f\n", name.c_str(), painted - start);
        std::fflush(stdout);
        if (!settle(150, kDeadlineMs)) quit("the list never stopped painting");
    }
    XDamageDestroy(x.dpy, damage);
    return 0;
}

int closeMode(int argc, char** argv) {
    std::string title;
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "--title") && i + 1 < argc) title = argv[++i];
    if (title.empty()) quit("usage: close --title TITLE");
    X x;
    const auto panel = x.findViewable(x.root, title, 0);
    if (!panel) quit("the window is not open");
    x.watchTree(x.root);
    if (!closeWindow(x, *panel)) quit("the window did not close");
    return 0;
}

// The newest row (id and kind); nullopt while the file is being written.
std::optional<std::pair<long long, int>> newestRow(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, k FROM clip ORDER BY id DESC LIMIT 1", -1,
                           &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<std::pair<long long, int>> row;
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW)
        row = std::make_pair(sqlite3_column_int64(statement, 0), sqlite3_column_int(statement, 1));
    else if (step == SQLITE_DONE)
        row = std::make_pair(0LL, 0);
    sqlite3_finalize(statement);
    return row;
}

int save(int argc, char** argv) {
    std::string file;
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "--db") && i + 1 < argc) file = argv[++i];
    if (file.empty()) quit("usage: save --db FILE");
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string journal = file.substr(file.rfind('/') + 1) + "-journal";

    // The commit of a rollback-journal database is the deletion of its journal.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_DELETE) < 0)
        quit("cannot watch the database folder");
    // Read without locks: a reader's lock met by the application's commit would make it
    // wait in its busy handler, and the wait would be measured.
    std::string uri = "file:";
    for (char c : file) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += "?mode=ro&nolock=1";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK)
        quit("cannot open the database");
    std::optional<std::pair<long long, int>> before;
    for (double begin = nowMs(); !before && nowMs() - begin < kDeadlineMs; usleep(5000))
        before = newestRow(db);
    if (!before) quit("the database cannot be read");

    X x;
    const double start = x.chord({XK_Super_L, XK_Alt_L}, XK_c);
    while (nowMs() - start < kDeadlineMs) {
        // The file is read when a journal went away, and every 100 ms in case a commit left
        // none (a database in another journal mode).
        pollfd fd{watch, POLLIN, 0};
        poll(&fd, 1, 100);
        alignas(inotify_event) char buffer[4096];
        bool committed = fd.revents == 0;
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len && journal == event->name) committed = true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        if (!committed) continue;
        const double at = nowMs();
        const auto row = newestRow(db);
        if (row && row->first > before->first) {
            std::printf("save_ms=%.3f kind=%d\n", at - start, row->second);
            sqlite3_close(db);
            return 0;
        }
    }
    quit("no new row within the deadline");
}

int run(int argc, char** argv) {
    int i = 0;
    while (i < argc && std::strcmp(argv[i], "--") != 0) ++i;
    if (i + 1 >= argc) quit("usage: run -- COMMAND [ARG]...");
    char** command = argv + i + 1;
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0) quit("cannot fork");
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double end = nowMs();
    std::printf("run_ms=%.3f status=%d\n", end - start, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::string mode = argv[1];
        if (mode == "launch") return launch(argc - 2, argv + 2);
        if (mode == "panel") return panel(argc - 2, argv + 2);
        if (mode == "type") return type(argc - 2, argv + 2);
        if (mode == "save") return save(argc - 2, argv + 2);
        if (mode == "run") return run(argc - 2, argv + 2);
        if (mode == "close") return closeMode(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "usage: live_probe launch|panel|type|close|save|run ...\n");
    return 2;
}
