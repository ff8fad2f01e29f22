// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the KDE shortcuts against KWin's own shortcut service (tests/e2e/kwin.sh):
// a registration, a key taken by another component, a change made live, and a press through
// KWin's fake input reaching the handler.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "platform/kde/fake_input.h"
#include "platform/kde/kglobalaccel_hot_keys.h"
#include "platform/key_codes.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

QDBusMessage accel(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall("org.kde.kglobalaccel", "/kglobalaccel",
                                                          "org.kde.KGlobalAccel", method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

// The keys the service gives an action now.
QList<int> keysOf(const QStringList& action) {
    const QDBusMessage reply = accel("shortcut", {action});
    return reply.arguments().isEmpty() ? QList<int>{}
                                       : qdbus_cast<QList<int>>(reply.arguments().first());
}

constexpr quint32 kSuperShift = kControlKey | kShiftKey;

TEST(KdeServices, ShortcutsThroughKGlobalAccel) {
    KGlobalAccelHotKeys keys({{1, {"test-first", "Thử 1"}}, {2, {"test-second", "Thử 2"}}});
    ASSERT_TRUE(keys.isValid());
    EXPECT_TRUE(keys.reachAnyWindow());
    QList<HotKeyId> pressed;
    keys.setHandler([&pressed](HotKeyId id) { pressed.append(id); });
    const HotKeyId first{kHotKeySignature, 1}, second{kHotKeySignature, 2};
    const QStringList firstAction = {"tarnel", "test-first", "Tarnel", "Thử 1"};

    HotKeyRef ref = 0;
    ASSERT_TRUE(keys.registerHotKey(keyCodeForLetter('N'), kSuperShift, first, &ref));
    EXPECT_NE(ref, 0u);
    EXPECT_EQ(keysOf(firstAction), QList<int>{kdeShortcutKey(keyCodeForLetter('N'), kSuperShift)});
    HotKeyRef again = 7;
    EXPECT_FALSE(keys.registerHotKey(keyCodeForLetter('N'), kSuperShift, second, &again))
        << "already registered here";
    EXPECT_EQ(again, 0u);

    // Another component holds Super+Shift+B.
    const QStringList other = {"tarnel-test-holder", "hold", "Giữ", "Giữ"};
    const int superShiftB = kdeShortcutKey(keyCodeForLetter('B'), kSuperShift);
    accel("doRegister", {other});
    accel("setShortcut", {other, QVariant::fromValue(QList<int>{superShiftB}), 6u});
    HotKeyRef taken = 7;
    EXPECT_FALSE(keys.registerHotKey(keyCodeForLetter('B'), kSuperShift, second, &taken));
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(keysOf(other), QList<int>{superShiftB}) << "the holder keeps its key";
    accel("unRegister", {other});

    // A change made live: the old key is let go, the new one is Tarnel's at once and its press
    // arrives.
    ASSERT_TRUE(keys.unregisterHotKey(ref));
    EXPECT_FALSE(keys.unregisterHotKey(ref));
    ASSERT_TRUE(keys.registerHotKey(keyCodeForLetter('J'), kSuperShift, first, &ref));
    EXPECT_EQ(keysOf(firstAction), QList<int>{kdeShortcutKey(keyCodeForLetter('J'), kSuperShift)});
    FakeInput input;
    ASSERT_TRUE(input.isValid());
    ASSERT_TRUE(input.sendChord({KEY_LEFTMETA, KEY_LEFTSHIFT}, KEY_J, 30));
    EXPECT_TRUE(waitUntil([&] { return !pressed.isEmpty(); }));
    EXPECT_EQ(pressed, QList<HotKeyId>{first});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
