// SPDX-License-Identifier: GPL-3.0-or-later
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

#include "platform/x11/atspi_accessibility.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QStringList>
#include <cstring>
#include <deque>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

// The gate every message passes: whether the user action may still send one.
struct AtspiSend {
    // Held by reference, so a gate must not outlive the accessibility object. Methods make one on
    // the stack and pass it down to the free helpers below, which cannot call the private send()
    // themselves.
    AtspiAccessibility& accessibility;
    // Call this right before each bus message, not once per method: every message uses up some of
    // the action's time, so an earlier true says nothing about the next one.
    bool operator()() const { return accessibility.send(); }
};

namespace {

// Searches through an application's windows stop after this many elements.
constexpr int kSearchLimit = 400;
// A list of children is cut at this length (a menu with thousands of items).
constexpr int kChildLimit = 500;

// Deleter that gives back one GObject reference. A Ref takes over the reference a libatspi getter
// returned and adds none, so a borrowed pointer must get g_object_ref before it is put in one.
struct Unref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

// One AT-SPI object. `menuShell` presents a GTK menu as the one child of its own top-level
// entry, so every toolkit reads as menu bar > entry > menu > items.
class AtspiElement : public AccessibleElement {
  public:
    // Takes its own reference, so callers can pass a borrowed pointer such as Ref::get() or an
    // entry of focused_ and let theirs go afterwards.
    AtspiElement(AtspiAccessible* object, bool menuShell = false)
        : object(static_cast<AtspiAccessible*>(g_object_ref(object))), menuShell(menuShell) {}
    ~AtspiElement() override { g_object_unref(object); }

    // The menuShell flag is part of the identity: a top-level menu entry and the menu presented as
    // its child share one AT-SPI object but must not compare equal, or the tree would seem to
    // contain itself.
    bool isEqual(const AccessibleElement& other) const override {
        const auto* o = dynamic_cast<const AtspiElement*>(&other);
        if (!o || o->menuShell != menuShell) return false;
        if (o->object == object) return true;
        const AtspiObject* a = ATSPI_OBJECT(object);
        const AtspiObject* b = ATSPI_OBJECT(o->object);
        // Two proxies can stand for the same remote object. An object path is unique only within
        // one application, so the bus name has to match as well; if either part is absent, the
        // elements count as different.
        return a->app && b->app && a->path && b->path && a->app->bus_name && b->app->bus_name &&
               std::strcmp(a->path, b->path) == 0 &&
               std::strcmp(a->app->bus_name, b->app->bus_name) == 0;
    }

    AtspiAccessible* object;
    bool menuShell;
};

// Null for a null element or one of another AccessibleElement class; the public entry points turn
// that into their own failure value.
AtspiAccessible* objectOf(const AXElement& element) {
    auto* e = dynamic_cast<AtspiElement*>(element.get());
    return e ? e->object : nullptr;
}

// Key of focused_. An empty result means the application is unknown; focusEvent stores nothing
// under it, so a lookup with it finds nothing.
QString busName(AtspiAccessible* object) {
    const AtspiObject* o = ATSPI_OBJECT(object);
    return o->app && o->app->bus_name ? QString::fromUtf8(o->app->bus_name) : QString();
}

// A spent action and a bus error both give ATSPI_ROLE_INVALID, so callers treat that value as
// "cannot tell" and not as a real role.
AtspiRole roleOf(const AtspiSend& send, AtspiAccessible* object) {
    if (!send()) return ATSPI_ROLE_INVALID;
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    if (error) {
        g_error_free(error);
        return ATSPI_ROLE_INVALID;
    }
    return role;
}

// Null when the action is spent or no set came back. The set is a snapshot: test several states on
// one set, as focusedOf does, instead of paying a message for each.
Ref<AtspiStateSet> statesOf(const AtspiSend& send, AtspiAccessible* object) {
    if (!send()) return nullptr;
    return Ref<AtspiStateSet>(atspi_accessible_get_state_set(object));
}

// False also covers a state that could not be read, so use statesOf where "not set" and "unknown"
// must differ. Each call costs one message.
bool hasState(const AtspiSend& send, AtspiAccessible* object, AtspiStateType state) {
    Ref<AtspiStateSet> set = statesOf(send, object);
    return set && atspi_state_set_contains(set.get(), state);
}

// Zero on failure, which simply makes the callers' loops run no rounds. The count comes from the
// other process, so callers cap it with kChildLimit.
int childCount(const AtspiSend& send, AtspiAccessible* object) {
    if (!send()) return 0;
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(object, &error);
    if (error) {
        g_error_free(error);
        return 0;
    }
    return count;
}

// Null for a failed read as well as for a child that is gone; callers skip it and go on, since the
// tree may change between the count and this call.
Ref<AtspiAccessible> childAt(const AtspiSend& send, AtspiAccessible* object, int index) {
    if (!send()) return nullptr;
    GError* error = nullptr;
    Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, index, &error));
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    return child;
}

// The process of an application on the bus, as the bus tells it; -1 when it cannot be told or
// the action allows no further message.
qint64 processOf(const AtspiSend& send, AtspiAccessible* app) {
    if (!send()) return -1;
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(app, &error);
    if (error) {
        g_error_free(error);
        return -1;
    }
    return qint64(pid);
}

// Costs one message, or two for text roles, where the MULTI_LINE state decides between area and
// field. If that state cannot be read, the text counts as a single-line field. An empty string
// means the role is unknown.
QString roleName(const AtspiSend& send, AtspiAccessible* object) {
    const AtspiRole role = roleOf(send, object);
    switch (role) {
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_DOCUMENT_TEXT:
            return QString::fromLatin1(hasState(send, object, ATSPI_STATE_MULTI_LINE)
                                           ? kAXTextAreaRole
                                           : kAXTextFieldRole);
        case ATSPI_ROLE_ENTRY:
            return QString::fromLatin1(kAXTextFieldRole);
        case ATSPI_ROLE_PASSWORD_TEXT:
            return QString::fromLatin1(kAXPasswordTextRole);
        case ATSPI_ROLE_COMBO_BOX:
            return QString::fromLatin1(kAXComboBoxRole);
        case ATSPI_ROLE_DOCUMENT_WEB:
            return QString::fromLatin1(kAXWebAreaRole);
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_SECTION:
            return QString::fromLatin1(kAXGroupRole);
        case ATSPI_ROLE_INVALID:
            return QString();
        default: {
            // atspi_role_get_name hands over an allocated string, so it is copied into the QString
            // before g_free.
            gchar* name = atspi_role_get_name(role);
            const QString text = QString::fromUtf8(name ? name : "");
            g_free(name);
            return text;
        }
    }
}

// Asked once per process: the static keeps the first answer, and later calls open no connection.
bool xtestPresent() {
    static const bool present = [] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        bool ok = false;
        if (!xcb_connection_has_error(c)) {
            // The reply belongs to the connection's cache: it must not be freed, and it has to be
            // read before xcb_disconnect.
            const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
            ok = ext && ext->present;
        }
        xcb_disconnect(c);
        return ok;
    }();
    return present;
}

}  // namespace

// Works in three steps: pick the accelerator field, strip its modifiers, then accept one ASCII
// letter. For "p;<Alt>e:p;<Primary>v" the third field is "<Primary>v", which gives the letter V
// with modifiers 0. An unknown modifier rejects the whole binding, since dropping it would report
// a different shortcut.
std::optional<MenuKey> parseKeyBinding(const QString& binding) {
    // GTK: "mnemonic;path;accelerator"; Qt: the accelerator alone.
    const QStringList fields = binding.split(u';');
    // Two fields fit neither form, so they give an empty accelerator and no key.
    QString accel = (fields.size() >= 3   ? fields[2]
                     : fields.size() == 1 ? fields[0]
                                          : QString())
                        .trimmed();
    if (accel.isEmpty()) return std::nullopt;
    // Ctrl plays the part of Command, which the modifier bits express only by the absence of
    // kAXMenuItemModifierNoCommand. It is therefore kept aside and settled once all modifiers are
    // read.
    bool ctrl = false;
    qint64 modifiers = 0;
    auto modifier = [&](QString name) {
        name = name.toLower();
        if (name == QLatin1String("primary") || name == QLatin1String("control") ||
            name == QLatin1String("ctrl"))
            ctrl = true;
        else if (name == QLatin1String("shift"))
            modifiers |= kAXMenuItemModifierShift;
        else if (name == QLatin1String("alt") || name == QLatin1String("mod1"))
            modifiers |= kAXMenuItemModifierOption;
        else if (name == QLatin1String("super") || name == QLatin1String("meta") ||
                 name == QLatin1String("hyper") || name == QLatin1String("mod4"))
            modifiers |= kAXMenuItemModifierControl;
        else
            return false;
        return true;
    };
    QString key;
    if (accel.startsWith(u'<')) {
        while (accel.startsWith(u'<')) {
            // For "<Primary>v", end is 8, so mid(1, 7) is "Primary" and "v" remains. The loop
            // repeats for stacked modifiers such as "<Shift><Primary>v"; a '<' with no '>' is
            // rejected.
            const qsizetype end = accel.indexOf(u'>');
            if (end < 0 || !modifier(accel.mid(1, end - 1))) return std::nullopt;
            accel = accel.mid(end + 1);
        }
        key = accel;
    } else {
        // The last part is the key and the ones before it are modifiers: "Ctrl+Shift+V" leaves "V"
        // with Ctrl and Shift. A lone "V" has no modifiers and is still accepted.
        QStringList parts = accel.split(u'+');
        key = parts.takeLast();
        if (key.isEmpty()) return std::nullopt;  // "Ctrl++"
        for (const QString& part : parts)
            if (!modifier(part.trimmed())) return std::nullopt;
    }
    key = key.trimmed();
    // Named keys such as "F5" fail on length, digits and punctuation on isLetter, and letters
    // outside ASCII on the last test.
    if (key.size() != 1 || !key[0].isLetter() || key[0].unicode() > 0x7f) return std::nullopt;
    // "<Alt>x" ends up with Option and NoCommand, whereas "<Primary><Alt>x" has Option alone.
    if (!ctrl) modifiers |= kAXMenuItemModifierNoCommand;
    return MenuKey{key[0].toUpper(), modifiers};
}

// "&File" becomes "File" and "Save && Quit" becomes "Save & Quit". A single '&' at the very end is
// dropped too.
QString menuTitle(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'&') {
            // The extra ++i steps over the second '&' of a pair; without it that one would be read
            // as a new mark and could swallow the one after it.
            if (i + 1 < name.size() && name[i + 1] == u'&') out.append(u'&'), ++i;
            continue;
        }
        out.append(name[i]);
    }
    return out.trimmed();
}

AtspiAccessibility::AtspiAccessibility(Clock& clock, std::function<bool()> keysPresent)
    : Accessibility(clock), keysPresent_(keysPresent ? std::move(keysPresent) : xtestPresent) {}

// The listener carries a raw pointer to this object, so it is deregistered before anything else is
// released. Each entry of focused_ owns one reference, given back here.
AtspiAccessibility::~AtspiAccessibility() {
    if (listener_) {
        atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
        g_object_unref(listener_);
    }
    for (AtspiAccessible* object : std::as_const(focused_)) g_object_unref(object);
}

// Reached only through isProcessTrusted and effective once: after a success later calls return at
// once. A failed atspi_init leaves connected_ false, so the next call tries again.
bool AtspiAccessibility::connect() {
    if (connected_) return true;
    // atspi_init answers 0 when it connected now and 1 when it already was.
    if (atspi_init() > 1) return false;
    connected_ = true;
    // appliedMs_ has to mirror what libatspi was given, because send() compares against it to
    // decide whether the timeout must be set again.
    appliedMs_ = messagingTimeoutMs();
    atspi_set_timeout(int(appliedMs_), int(appliedMs_));
    // A listener that could not be made is not an error: focused_ then stays empty and focusedOf
    // relies on its search.
    listener_ = atspi_event_listener_new(&AtspiAccessibility::focusEvent, this, nullptr);
    if (listener_)
        atspi_event_listener_register(listener_, "object:state-changed:focused", nullptr);
    return true;
}

// Runs from the main loop and keeps the last focused object of each application for focusedOf.
// Events with detail1 other than 1, such as a lost focus, leave the entry alone, because the
// element may still be the wanted one while it is showing.
void AtspiAccessibility::focusEvent(AtspiEvent* event, void* self) {
    auto* me = static_cast<AtspiAccessibility*>(self);
    if (event->source && event->detail1 == 1) {
        const QString bus = busName(event->source);
        if (!bus.isEmpty()) {
            // Dropping the old reference first is fine even when it is the same object, since the
            // event holds its own reference to the source until it is freed below.
            if (AtspiAccessible* old = me->focused_.take(bus)) g_object_unref(old);
            me->focused_.insert(bus, static_cast<AtspiAccessible*>(g_object_ref(event->source)));
        }
    }
    // The callback owns the event, so it is freed on every path, ignored events included.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// The order matters: connect() is tried only when keys can be sent and accessibility is enabled,
// so a false answer from either leaves libatspi uninitialised.
bool AtspiAccessibility::isProcessTrusted() {
    return keysPresent_() && status_.enabled() && connect();
}

bool AtspiAccessibility::requestTrust() {
    status_.setEnabled(true);
    return isProcessTrusted();
}

// Sends nothing itself. The wait usually shrinks as the action goes on, and a timeout left over
// from an earlier message could run past what remains.
bool AtspiAccessibility::send() {
    const qint64 wait = messageWaitMs();
    if (wait <= 0) return false;
    if (wait != appliedMs_) {
        // The second figure is the longer wait libatspi allows an application that has just
        // appeared; it may not go past the action's time either.
        atspi_set_timeout(int(wait), int(wait));
        appliedMs_ = wait;
    }
    return true;
}

// Walks the desktop's children and asks the bus for each one's process. Rejecting pid <= 0 first
// matters because processOf answers -1 on failure, which would otherwise match a request for -1.
AXElement AtspiAccessibility::findApplication(qint64 pid) {
    if (pid <= 0 || !isProcessTrusted()) return nullptr;
    const AtspiSend send{*this};
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    const int count = std::min(childCount(send, desktop.get()), kChildLimit);
    for (int i = 0; i < count && !actionSpent(); ++i) {
        Ref<AtspiAccessible> app = childAt(send, desktop.get(), i);
        if (app && processOf(send, app.get()) == pid)
            return std::make_shared<AtspiElement>(app.get());
    }
    return nullptr;
}

std::optional<AtspiAccessibility::ActiveApplication> AtspiAccessibility::activeApplication() {
    if (!isProcessTrusted()) return std::nullopt;
    // Opened before the first message, so that all messages of this walk draw on one allowance.
    AccessibilityAction action(*this);
    const AtspiSend send{*this};
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    const int count = std::min(childCount(send, desktop.get()), kChildLimit);
    for (int i = 0; i < count && !actionSpent(); ++i) {
        Ref<AtspiAccessible> app = childAt(send, desktop.get(), i);
        // Our own process is never asked: its answers would wait on this very thread.
        const qint64 pid = app ? processOf(send, app.get()) : -1;
        if (pid <= 0 || pid == qint64(::getpid())) continue;
        const int windows = std::min(childCount(send, app.get()), kChildLimit);
        for (int w = 0; w < windows && !actionSpent(); ++w) {
            Ref<AtspiAccessible> window = childAt(send, app.get(), w);
            // A window whose state cannot be read is passed over like an inactive one, and the
            // walk goes on to the next.
            if (!window || !hasState(send, window.get(), ATSPI_STATE_ACTIVE)) continue;
            ActiveApplication out;
            out.processIdentifier = pid;
            // The process is already known here, so a spent action or a failed read only leaves
            // the name empty; the result is still returned.
            if (send()) {
                gchar* name = atspi_accessible_get_name(app.get(), nullptr);
                out.name = QString::fromUtf8(name);
                g_free(name);
            }
            return out;
        }
    }
    return std::nullopt;
}

// Tries the element remembered from focus events at the cost of one message, then falls back to a
// search bounded by element count, elapsed time and the action's allowance. Null means that
// nothing focused was found within those bounds.
AXElement AtspiAccessibility::focusedOf(AtspiAccessible* app) {
    // The element the last focus event named, while it has the focus or is still shown: a
    // toolkit drops the FOCUSED state while another client holds the keyboard (our own hot key
    // does, at the moment it is pressed), and takes it back after.
    const AtspiSend send{*this};
    if (AtspiAccessible* last = focused_.value(busName(app))) {
        Ref<AtspiStateSet> states = statesOf(send, last);
        // DEFUNCT is tested first: the reference in focused_ keeps our proxy alive after the
        // remote widget is gone, so holding the pointer does not prove that the element exists.
        if (states && !atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT) &&
            (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED) ||
             atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)))
            return std::make_shared<AtspiElement>(last);
    }
    // Otherwise search the active window (every window when none is active), breadth first,
    // through showing elements.
    QElapsedTimer clock;
    clock.start();
    std::deque<Ref<AtspiAccessible>> queue, inactive;
    const int windows = std::min(childCount(send, app), kChildLimit);
    for (int i = 0; i < windows && !actionSpent(); ++i) {
        Ref<AtspiAccessible> window = childAt(send, app, i);
        if (!window) continue;
        (hasState(send, window.get(), ATSPI_STATE_ACTIVE) ? queue : inactive)
            .push_back(std::move(window));
    }
    // Inactive windows are searched only when no active one was found; with an active window they
    // are dropped unread.
    if (queue.empty()) queue.swap(inactive);
    int seen = 0;
    // Allows three messaging timeouts in all, so with a timeout of 100 ms no further element is
    // started after 300 ms, even if the action has time left.
    while (!queue.empty() && seen < kSearchLimit && clock.elapsed() < 3 * messagingTimeoutMs() &&
           !actionSpent()) {
        Ref<AtspiAccessible> node = std::move(queue.front());
        queue.pop_front();
        ++seen;
        Ref<AtspiStateSet> states = statesOf(send, node.get());
        if (!states) continue;
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return std::make_shared<AtspiElement>(node.get());
        // Hidden branches are not expanded, which spares the search unshown pages and closed
        // menus. The first element taken, a window, is exempt and gets expanded whatever its
        // SHOWING state.
        if (seen > 1 && !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) continue;
        const int count = std::min(childCount(send, node.get()), kChildLimit);
        for (int i = 0; i < count && !actionSpent(); ++i)
            if (Ref<AtspiAccessible> child = childAt(send, node.get(), i))
                queue.push_back(std::move(child));
    }
    return nullptr;
}

// Breadth first from all windows, each element carrying its depth. The search has the same three
// bounds as focusedOf.
AXElement AtspiAccessibility::menuBarOf(AtspiAccessible* app) {
    // Menu bars sit a few levels below a window; the active window's is wanted first.
    const AtspiSend send{*this};
    QElapsedTimer clock;
    clock.start();
    std::deque<Ref<AtspiAccessible>> active, others;
    const int windows = std::min(childCount(send, app), kChildLimit);
    for (int i = 0; i < windows && !actionSpent(); ++i) {
        Ref<AtspiAccessible> window = childAt(send, app, i);
        if (!window) continue;
        (hasState(send, window.get(), ATSPI_STATE_ACTIVE) ? active : others)
            .push_back(std::move(window));
    }
    // Active windows go to the front. As the queue keeps its order at each level, a bar in the
    // active window is reached before one at the same depth elsewhere.
    for (auto& w : others) active.push_back(std::move(w));
    std::deque<std::pair<Ref<AtspiAccessible>, int>> queue;
    for (auto& w : active) queue.push_back({std::move(w), 0});
    int seen = 0;
    while (!queue.empty() && seen < kSearchLimit && clock.elapsed() < 3 * messagingTimeoutMs() &&
           !actionSpent()) {
        auto [node, depth] = std::move(queue.front());
        queue.pop_front();
        ++seen;
        const AtspiRole role = roleOf(send, node.get());
        if (role == ATSPI_ROLE_MENU_BAR) return std::make_shared<AtspiElement>(node.get());
        // With windows at depth 0, elements at depth 4 are still tested as a bar but not expanded.
        // Menus are not entered, since a bar lies above them, and an unreadable role ends its
        // branch.
        if (depth >= 4 || role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_INVALID) continue;
        const int count = std::min(childCount(send, node.get()), kChildLimit);
        for (int i = 0; i < count && !actionSpent(); ++i)
            if (Ref<AtspiAccessible> child = childAt(send, node.get(), i))
                queue.push_back({std::move(child), depth + 1});
    }
    return nullptr;
}

// Inserts the extra menu level: a menu directly under a menu bar answers with one child, itself
// with menuShell set, and that child then lists the real items. Without the flag, the menu would
// return itself without end.
std::optional<AXValue> AtspiAccessibility::children(const AXElement& element) {
    const AtspiSend send{*this};
    // The unchecked cast relies on readAttribute, the caller, having tested the element's class
    // through objectOf.
    auto* e = static_cast<AtspiElement*>(element.get());
    AtspiAccessible* object = e->object;
    if (!e->menuShell && roleOf(send, object) == ATSPI_ROLE_MENU && send()) {
        GError* error = nullptr;
        Ref<AtspiAccessible> parent(atspi_accessible_get_parent(object, &error));
        if (error) g_error_free(error);
        if (parent && roleOf(send, parent.get()) == ATSPI_ROLE_MENU_BAR)
            return AXElements{std::make_shared<AtspiElement>(object, true)};
    }
    QElapsedTimer clock;
    clock.start();
    AXElements list;
    const int count = std::min(childCount(send, object), kChildLimit);
    // A slow application gives a shortened list and not a failure: what was read within one
    // messaging timeout is returned.
    for (int i = 0; i < count && clock.elapsed() <= messagingTimeoutMs() && !actionSpent(); ++i)
        if (Ref<AtspiAccessible> child = childAt(send, object, i))
            list.append(std::make_shared<AtspiElement>(child.get()));
    return list;
}

// Dispatches on the attribute name; one that is unknown or cannot be read gives std::nullopt. It
// does not connect by itself, so nothing is read until a trust check has succeeded.
std::optional<AXValue> AtspiAccessibility::readAttribute(const AXElement& element,
                                                         const QString& attribute) {
    AtspiAccessible* object = objectOf(element);
    if (!object || !connected_) return std::nullopt;
    const AtspiSend send{*this};
    // name owns the bytes that a points to, so it has to live as long as the comparisons below.
    const QByteArray name = attribute.toLatin1();
    const char* a = name.constData();

    if (std::strcmp(a, kAXChildren) == 0) return children(element);
    if (std::strcmp(a, kAXMenuBar) == 0) {
        if (AXElement bar = menuBarOf(object)) return bar;
        return std::nullopt;
    }
    if (std::strcmp(a, kAXFocusedUIElement) == 0) {
        if (AXElement focused = focusedOf(object)) return focused;
        return std::nullopt;
    }
    if (std::strcmp(a, kAXTitle) == 0) {
        if (!send()) return std::nullopt;
        GError* error = nullptr;
        gchar* text = atspi_accessible_get_name(object, &error);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        // An unnamed element yields an empty title, which is distinct from the std::nullopt of a
        // failed read.
        const QString title = menuTitle(QString::fromUtf8(text ? text : ""));
        g_free(text);
        return title;
    }
    if (std::strcmp(a, kAXRole) == 0) {
        const QString role = roleName(send, object);
        if (role.isEmpty()) return std::nullopt;
        return role;
    }
    if (std::strcmp(a, kAXSubrole) == 0) {
        if (roleOf(send, object) == ATSPI_ROLE_PASSWORD_TEXT)
            return QString::fromLatin1(kAXSecureTextFieldSubrole);
        return std::nullopt;
    }
    if (std::strcmp(a, kAXEnabled) == 0) {
        Ref<AtspiStateSet> set = statesOf(send, object);
        if (!set) return std::nullopt;
        // Either state is enough, and both are tested on one snapshot, so this costs a single
        // message.
        return bool(atspi_state_set_contains(set.get(), ATSPI_STATE_ENABLED) ||
                    atspi_state_set_contains(set.get(), ATSPI_STATE_SENSITIVE));
    }
    // Letter and modifiers come from the same binding, but each request fetches and parses it
    // anew. Nothing is cached between the two.
    if (std::strcmp(a, kAXMenuItemCmdChar) == 0 || std::strcmp(a, kAXMenuItemCmdModifiers) == 0) {
        if (!send()) return std::nullopt;
        Ref<AtspiAction> action(atspi_accessible_get_action_iface(object));
        if (!action || !send()) return std::nullopt;
        GError* error = nullptr;
        gchar* binding = atspi_action_get_key_binding(action.get(), 0, &error);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        const std::optional<MenuKey> key =
            parseKeyBinding(QString::fromUtf8(binding ? binding : ""));
        g_free(binding);
        if (!key) return std::nullopt;
        if (std::strcmp(a, kAXMenuItemCmdChar) == 0) return QString(key->letter);
        return key->modifiers;
    }
    if (std::strcmp(a, kAXSelectedText) == 0) {
        if (!send()) return std::nullopt;
        Ref<AtspiText> text(atspi_accessible_get_text_iface(object));
        // Getting the interface is gated separately from using it, because the first call may have
        // used up the remaining time.
        if (!text || !send()) return std::nullopt;
        GError* error = nullptr;
        AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error);
        if (error) {
            g_error_free(error);
            // The element does have text here, so a selection that cannot be fetched reads as
            // empty; std::nullopt is kept for elements without the Text interface or an action
            // already spent.
            return QString();
        }
        // The offsets are read from range before it is freed. error is still null at this point,
        // as GLib requires of an error passed in.
        gchar* chars = range && send() ? atspi_text_get_text(text.get(), range->start_offset,
                                                             range->end_offset, &error)
                                       : nullptr;
        if (range) g_boxed_free(ATSPI_TYPE_RANGE, range);
        if (error) g_error_free(error);
        const QString selected = QString::fromUtf8(chars ? chars : "");
        g_free(chars);
        return selected;
    }
    return std::nullopt;
}

// Both conditions count: a read-only field can offer the EditableText interface without having the
// EDITABLE state.
bool AtspiAccessibility::readSettable(const AXElement& element, const QString& attribute) {
    AtspiAccessible* object = objectOf(element);
    if (!object || !connected_ || attribute != QLatin1String(kAXSelectedText)) return false;
    const AtspiSend send{*this};
    if (!send()) return false;
    Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(object));
    return editable && hasState(send, object, ATSPI_STATE_EDITABLE);
}

// Action 0 is performed only after the count shows that it exists. kAXErrorCannotComplete stands
// for a spent action or a bus error, and kAXErrorActionUnsupported for another action name or an
// element with no actions.
int AtspiAccessibility::press(const AXElement& element, const QString& action) {
    AtspiAccessible* object = objectOf(element);
    if (!object || !connected_) return kAXErrorFailure;
    if (action != QLatin1String(kAXPressAction)) return kAXErrorActionUnsupported;
    const AtspiSend send{*this};
    if (!send()) return kAXErrorCannotComplete;
    Ref<AtspiAction> actions(atspi_accessible_get_action_iface(object));
    if (!actions) return kAXErrorNotImplemented;
    if (!send()) return kAXErrorCannotComplete;
    GError* error = nullptr;
    const int count = atspi_action_get_n_actions(actions.get(), &error);
    if (error) {
        g_error_free(error);
        return kAXErrorCannotComplete;
    }
    if (count < 1) return kAXErrorActionUnsupported;
    if (!send()) return kAXErrorCannotComplete;
    // An error here does not prove that nothing happened: the application may have begun the
    // action and answered too late.
    const gboolean done = atspi_action_do_action(actions.get(), 0, &error);
    if (error) {
        g_error_free(error);
        return kAXErrorCannotComplete;
    }
    // The application can decline without any bus error, so the returned flag is checked apart
    // from error.
    return done ? kAXErrorSuccess : kAXErrorFailure;
}
