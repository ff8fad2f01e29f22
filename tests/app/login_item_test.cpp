// Starting with the login session: the autostart entry the tray menu's check item writes and
// removes, how an entry disabled by the desktop reads, and the Exec line of unusual paths.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

#include "app/login_item.h"
#include "fake/fake_platform.h"

namespace {

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class LoginItemTest : public ::testing::Test {
  protected:
    QString entry() { return fake.paths.configDirectory() + "/autostart/tarnel.desktop"; }

    FakePlatform fake;
    Tarnel tarnel{fake.services()};
};

TEST_F(LoginItemTest, TheItemWritesTheEntryAndRemovesItAgain) {
    EXPECT_FALSE(tarnel.startsAtLogin());

    tarnel.toggleLogin();
    EXPECT_TRUE(tarnel.startsAtLogin());
    const QByteArray text = read(entry());
    const QString exec = execValue(QCoreApplication::applicationFilePath());
    ASSERT_FALSE(exec.isEmpty());
    for (const QString& line :
         {QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
          QStringLiteral("Name=Tarnel"), QStringLiteral("Exec=") + exec,
          QStringLiteral("Icon=tarnel"), QStringLiteral("X-GNOME-Autostart-enabled=true")}) {
        EXPECT_TRUE(text.split('\n').contains(line.toUtf8())) << line.toStdString();
    }
    EXPECT_FALSE(tarnel.panelVisible());  // a success shows nothing; the check mark tells

    tarnel.toggleLogin();
    EXPECT_FALSE(tarnel.startsAtLogin());
    EXPECT_FALSE(QFileInfo::exists(entry()));
    EXPECT_TRUE(QFileInfo(QFileInfo(entry()).path()).isDir());  // the folder stays
}

TEST_F(LoginItemTest, AnEntryTheDesktopDisabledIsOffAndTurningItOnRewritesIt) {
    struct Case {
        const char* entry;
        bool on;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nExec=tarnel\n", true},
        {"[Desktop Entry]\nExec=tarnel\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=tarnel\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=tarnel\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=tarnel\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=tarnel\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write(entry(), c.entry));
        EXPECT_EQ(tarnel.startsAtLogin(), c.on) << c.entry;
        tarnel.toggleLogin();
        EXPECT_EQ(tarnel.startsAtLogin(), !c.on) << c.entry;
        EXPECT_EQ(QFileInfo::exists(entry()), !c.on) << c.entry;
    }
}

TEST_F(LoginItemTest, ALinkInTheEntrysPlaceIsReplacedOrRemovedNeverFollowed) {
    const QString other = fake.root.filePath("other.desktop");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry()).path()));
    for (const QByteArray& target : {QByteArray("[Desktop Entry]\nHidden=true\n"),
                                     QByteArray("[Desktop Entry]\nExec=tarnel\n")}) {
        ASSERT_TRUE(write(other, target));
        QFile::remove(entry());
        ASSERT_TRUE(QFile::link(other, entry()));
        const bool wasOn = tarnel.startsAtLogin();
        tarnel.toggleLogin();
        EXPECT_EQ(tarnel.startsAtLogin(), !wasOn);
        EXPECT_FALSE(QFileInfo(entry()).isSymLink());
        EXPECT_EQ(read(other), target);
    }
}

TEST_F(LoginItemTest, AnEntryThatCannotBeWrittenShowsWhyInThePanel) {
    // A file where the autostart folder should be.
    ASSERT_TRUE(write(fake.paths.configDirectory() + "/autostart", "not a folder"));
    tarnel.toggleLogin();
    EXPECT_FALSE(tarnel.startsAtLogin());
    ASSERT_TRUE(tarnel.panelVisible());
    EXPECT_EQ(tarnel.hint->text(), QStringLiteral("Không thể bật mở cùng phiên đăng nhập"));

    // With no configuration folder known, there is nothing to write either.
    EXPECT_EQ(setOpensAtLogin({}, true, QStringLiteral("/usr/bin/tarnel")),
              QStringLiteral("Không thể bật mở cùng phiên đăng nhập"));
    EXPECT_EQ(setOpensAtLogin({}, false, QStringLiteral("/usr/bin/tarnel")), std::nullopt);
}

TEST(ExecValue, EveryPathRunsAsItselfWithNoArguments) {
    struct Case {
        QString path;
        QString exec;  // as written in the entry, after the string escapes
    };
    const Case cases[] = {
        {"/usr/bin/tarnel", "/usr/bin/tarnel"},
        {"/opt/Công cụ/tarnel", "\"/opt/Công cụ/tarnel\""},
        {"/opt/100%/tarnel", "/opt/100%%/tarnel"},
        {"/opt/a;b/tarnel --ocr", "\"/opt/a;b/tarnel --ocr\""},
        {"/opt/$HOME/`x`/tarnel", "\"/opt/\\\\$HOME/\\\\`x\\\\`/tarnel\""},
        {"/opt/say \"hi\"/tarnel", "\"/opt/say \\\\\"hi\\\\\"/tarnel\""},
        {"/opt/back\\slash/tarnel", "\"/opt/back\\\\\\\\slash/tarnel\""},
        {"/opt/two\nlines/tarnel", ""},
        {"/opt/tab\there/tarnel", ""},
        {"tarnel", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(execValue(c.path), c.exec) << c.path.toStdString();
}

}  // namespace
