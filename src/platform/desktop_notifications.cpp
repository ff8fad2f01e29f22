// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
// A service that has not answered by then is taken for gone; the next message starts afresh.
constexpr int kCallTimeoutMs = 2000;

}  // namespace

DesktopNotifications::DesktopNotifications() = default;

DesktopNotifications::~DesktopNotifications() = default;

bool DesktopNotifications::notify(const QString& body) {
    if (body.isEmpty() || !QDBusConnection::sessionBus().isConnected()) return false;
    if (waiting_) {
        next_ = body;
        return true;
    }
    send(body);
    return true;
}

void DesktopNotifications::send(const QString& body) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kService), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tarnel"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    // Nothing of it is kept in the desktop's list of past notifications.
    hints.insert(QStringLiteral("transient"), true);
    call << QStringLiteral("Tarnel") << shown_ << QStringLiteral("tarnel")
         << QStringLiteral("Tarnel") << body << QStringList() << hints << qint32(kExpireMs);
    waiting_ = true;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                     [this](QDBusPendingCallWatcher* finished) { answered(finished); });
}

void DesktopNotifications::answered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<quint32> reply = *call;
    call->deleteLater();
    waiting_ = false;
    // A service that failed (or was replaced) does not know the old id any more.
    shown_ = reply.isError() ? 0 : reply.value();
    if (!next_) return;
    const QString body = *next_;
    next_.reset();
    send(body);
}
