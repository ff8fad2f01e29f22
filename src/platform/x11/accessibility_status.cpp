// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/accessibility_status.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

// Answers whether accessibility is on from the cached known_, asking the launcher over D-Bus only
// while that is empty. The first question makes enabled subscribe through watch and then send a
// blocking Get. From then on a change signal rewrites or clears the cache, while setEnabled and a
// change of the service's owner clear it.
constexpr char kBusService[] = "org.a11y.Bus";
constexpr char kBusPath[] = "/org/a11y/bus";
constexpr char kStatusInterface[] = "org.a11y.Status";
constexpr char kProperty[] = "IsEnabled";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// The first question may start the accessibility bus; later ones answer in a millisecond.
constexpr int kStatusTimeoutMs = 1000;

}  // namespace

AccessibilityStatus::AccessibilityStatus()
    : bus_(std::make_unique<QDBusConnection>(QDBusConnection::sessionBus())) {}

// A copied QDBusConnection refers to the same connection, so the caller's object need not outlive
// this one.
AccessibilityStatus::AccessibilityStatus(const QDBusConnection& bus)
    : bus_(std::make_unique<QDBusConnection>(bus)) {}

AccessibilityStatus::~AccessibilityStatus() {
    if (watching_)
        bus_->disconnect(QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
                         QString::fromLatin1(kProperties), QStringLiteral("PropertiesChanged"),
                         this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void AccessibilityStatus::watch() {
    if (watching_ || !bus_->isConnected()) return;
    // Listening starts before the first question, so no change can fall between the answer
    // and the first signal.
    watching_ = bus_->connect(QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
                              QString::fromLatin1(kProperties), QStringLiteral("PropertiesChanged"),
                              this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // The property signal does not tell of a launcher that starts or ends, so the owner of the
    // name is followed as well. The watcher is a child of this object and is deleted with it.
    launcher_ = new QDBusServiceWatcher(QString::fromLatin1(kBusService), *bus_,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    QObject::connect(launcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     &AccessibilityStatus::launcherChanged);
}

bool AccessibilityStatus::enabled() {
    // Tests whether an answer is held, not what it is: a kept false is returned without asking
    // again.
    if (known_) return *known_;
    if (!bus_->isConnected()) return false;
    watch();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
        QString::fromLatin1(kProperties), QStringLiteral("Get"));
    call << QString::fromLatin1(kStatusInterface) << QString::fromLatin1(kProperty);
    // Blocks the caller for up to a second without running the event loop, so propertiesChanged
    // cannot run between the question and the storing of its answer. An error, a timeout or an
    // empty reply counts as off.
    const QDBusMessage answer = bus_->call(call, QDBus::Block, kStatusTimeoutMs);
    const bool on = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
                    answer.arguments().first().value<QDBusVariant>().variant().toBool();
    // Without the signal nothing would tell a change: the answer is then never kept.
    if (watching_) known_ = on;
    return on;
}

void AccessibilityStatus::setEnabled(bool on) {
    // Cleared even when the bus is down or the call fails, so the next answer comes from the
    // launcher and not from what was requested.
    known_.reset();
    if (!bus_->isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
        QString::fromLatin1(kProperties), QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant, hence the wrapping of the plain bool.
    call << QString::fromLatin1(kStatusInterface) << QString::fromLatin1(kProperty)
         << QVariant::fromValue(QDBusVariant(on));
    bus_->call(call, QDBus::Block, kStatusTimeoutMs);
}

void AccessibilityStatus::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated) {
    // The signal is shared by all interfaces at this path.
    if (interface != QLatin1String(kStatusInterface)) return;
    const auto value = changed.constFind(QString::fromLatin1(kProperty));
    if (value != changed.cend()) {
        QVariant on = *value;
        // The value may come still wrapped in a QDBusVariant or already as a plain bool; both end
        // as the same bool.
        if (on.metaType() == QMetaType::fromType<QDBusVariant>())
            on = on.value<QDBusVariant>().variant();
        // A signal may instead only list the property as invalidated, without its value; the cache
        // is then emptied.
        known_ = on.toBool();
    } else if (invalidated.contains(QString::fromLatin1(kProperty)))
        known_.reset();
}

void AccessibilityStatus::launcherChanged() {
    // Only forgets; the next call of enabled asks whoever owns the name by then.
    known_.reset();
}
