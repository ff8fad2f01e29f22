// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kde/kglobalaccel_hot_keys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <algorithm>

#include "platform/key_codes.h"

namespace {

// Registers letter keys as global shortcuts with KDE's shortcut service over D-Bus and turns the
// service's press signals back into hot key ids. registerHotKey translates the key, refuses
// duplicates, and records a registration only when the service grants exactly the key asked for.
// The signal is connected after a successful registration; pressed then looks up the action name
// among the recorded registrations and calls the handler. That shared list also drives
// unregistering, including the destructor's clean-up of whatever is left.
const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString kComponent = QStringLiteral("tarnel");
const QString kComponentLabel = QStringLiteral("Tarnel");

// setShortcut's flags: the key is the one in use now, not one saved before.
constexpr uint kSetPresent = 2;
// Sent together with kSetPresent, as 2 | 4 = 6, so that a key saved earlier for the action does
// not replace the requested one.
constexpr uint kNoAutoloading = 4;

// A key sequence as the service passes it: a structure of up to four key combinations.
struct KeySequence {
    // registerHotKey sends four entries, the key and three zeros, and reads back only the first.
    QList<int> keys;
};

// The structure gives the D-Bus type (ai); without it the list would go out as a bare ai. The
// reading operator below has to mirror this order.
QDBusArgument& operator<<(QDBusArgument& argument, const KeySequence& sequence) {
    argument.beginStructure();
    argument << sequence.keys;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, KeySequence& sequence) {
    argument.beginStructure();
    argument >> sequence.keys;
    argument.endStructure();
    return argument;
}

}  // namespace

// The macro specializes a Qt template and so must stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(KeySequence)

namespace {

// A blocking call to the service; an error answer or none is an invalid message.
QDBusMessage call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    // The calling thread waits up to two seconds. A timeout comes back as an error message, so
    // success has to be read from the reply's type().
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
}

}  // namespace

int kdeShortcutKey(int keyCode, quint32 modifiers) {
    const char letter = letterForKeyCode(keyCode);
    // Unknown modifier bits are refused and not dropped, since dropping them would register a
    // different combination from the one asked for.
    if (letter == 0 || (modifiers & ~kHotKeyModifiers) != 0) return 0;
    // The service takes Qt's key codes with Qt's modifier bits.
    int key = Qt::Key_A + (letter - 'A');
    // C with Command and Shift becomes 0x43 | 0x04000000 | 0x02000000 = 0x06000043.
    if (modifiers & kCommandKey) key |= Qt::ControlModifier;
    if (modifiers & kShiftKey) key |= Qt::ShiftModifier;
    if (modifiers & kOptionKey) key |= Qt::AltModifier;
    if (modifiers & kControlKey) key |= Qt::MetaModifier;
    return key;
}

KGlobalAccelHotKeys::KGlobalAccelHotKeys(QHash<quint32, ActionName> actions)
    : actions_(std::move(actions)) {
    // Both types must be registered before the first setShortcutKeys call, because QtDBus cannot
    // marshal a custom type it does not know; the list counts as a type of its own.
    qDBusRegisterMetaType<KeySequence>();
    qDBusRegisterMetaType<QList<KeySequence>>();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // Asked once: a service that starts or stops later does not change valid_. The interface
    // pointer is null without a session bus.
    valid_ = bus && bus->isServiceRegistered(kService).value();
}

KGlobalAccelHotKeys::~KGlobalAccelHotKeys() {
    for (const Registration& r : registrations_) call(QStringLiteral("unRegister"), {r.action});
}

// Builds the four strings that identify an action to the service; pressed relies on the action
// name being at index 1. An id missing from actions_, say 7, gets the name "shortcut-7".
QStringList KGlobalAccelHotKeys::actionOf(HotKeyId id) const {
    const auto it = actions_.constFind(id.id);
    const ActionName name = it != actions_.constEnd()
                                ? *it
                                : ActionName{QStringLiteral("shortcut-%1").arg(id.id),
                                             QStringLiteral("Phím tắt %1").arg(id.id)};
    return {kComponent, name.name, kComponentLabel, name.label};
}

void KGlobalAccelHotKeys::listen() {
    // Connects at most once. A failure below leaves listening_ false, so the next successful
    // registration tries again.
    if (listening_) return;
    const QDBusMessage reply = call(QStringLiteral("getComponent"), {kComponent});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return;
    const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
    if (path.isEmpty()) return;
    listening_ = QDBusConnection::sessionBus().connect(
        kService, path, kComponentInterface, QStringLiteral("globalShortcutPressed"), this,
        SLOT(pressed(QString, QString, qlonglong)));
}

bool KGlobalAccelHotKeys::registerHotKey(int keyCode, quint32 modifiers, HotKeyId id,
                                         HotKeyRef* ref) {
    if (!ref) return false;
    *ref = 0;
    const int key = kdeShortcutKey(keyCode, modifiers);
    if (!valid_ || key == 0) return false;
    const QStringList action = actionOf(id);
    // Two registrations with the same id would share one action, so the second would change the
    // first's key and removing either would remove both. The same key twice could not be told
    // apart either.
    for (const Registration& other : registrations_)
        if (other.key == key || other.action == action) return false;

    if (call(QStringLiteral("doRegister"), {action}).type() != QDBusMessage::ReplyMessage)
        return false;
    // The service answers with the keys it gave the action: none when another component
    // holds the key. Key sequences are what Plasma 6 speaks, and 5.27 too; plain keys are
    // the older call, for a service without the newer one.
    QList<int> given;
    QDBusMessage reply =
        call(QStringLiteral("setShortcutKeys"),
             {action, QVariant::fromValue(QList<KeySequence>{KeySequence{{key, 0, 0, 0}}}),
              kSetPresent | kNoAutoloading});
    // An answer that grants no key still counts as an answer; only an error or an unexpected
    // argument count leads to the older call.
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        for (const KeySequence& sequence :
             qdbus_cast<QList<KeySequence>>(reply.arguments().first()))
            given.append(sequence.keys.value(0));
    } else {
        reply = call(QStringLiteral("setShortcut"),
                     {action, QVariant::fromValue(QList<int>{key}), kSetPresent | kNoAutoloading});
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
            given = qdbus_cast<QList<int>>(reply.arguments().first());
    }
    // The answer must be exactly the one key: an empty list, a 0, another key or several keys all
    // fail. The action was already created by doRegister, so it is withdrawn again.
    if (given != QList<int>{key}) {
        call(QStringLiteral("unRegister"), {action});
        return false;
    }
    listen();
    *ref = next_++;
    registrations_.append({*ref, key, id, action});
    return true;
}

bool KGlobalAccelHotKeys::unregisterHotKey(HotKeyRef ref) {
    const auto it = std::find_if(registrations_.begin(), registrations_.end(),
                                 [ref](const Registration& r) { return r.ref == ref; });
    // References start at 1, which keeps 0 free to mean no registration, as registerHotKey leaves
    // it on failure.
    if (ref == 0 || it == registrations_.end()) return false;
    // The service is told first, because erasing the entry invalidates the iterator that holds the
    // action.
    call(QStringLiteral("unRegister"), {it->action});
    registrations_.erase(it);
    return true;
}

void KGlobalAccelHotKeys::pressed(const QString& component, const QString& action, qlonglong) {
    if (component != kComponent || !handler_) return;
    for (const Registration& r : registrations_) {
        if (r.action.value(1) == action) {
            // The handler may change the registrations.
            const HotKeyId id = r.id;
            handler_(id);
            return;
        }
    }
}
