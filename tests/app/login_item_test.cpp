// SPDX-License-Identifier: GPL-3.0-or-later
// Starting with the login session: the autostart entry the tray menu's check item writes and
// removes, how an entry disabled by the desktop reads, and the Exec line of unusual paths.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

#include "app/login_item.h"
#include "fake/fake_platform.h"
#include "glib_entry.h"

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
        const char* entry;  // %1: this program
        bool on;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nExec=%1\n", true},
        {"[Desktop Entry]\nExec=%1\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=%1\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=%1\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=%1\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=%1\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const Case& c : cases) {
        const QString text =
            QString::fromUtf8(c.entry).arg(QCoreApplication::applicationFilePath());
        ASSERT_TRUE(write(entry(), text.toUtf8()));
        EXPECT_EQ(tarnel.startsAtLogin(), c.on) << c.entry;
        tarnel.toggleLogin();
        EXPECT_EQ(tarnel.startsAtLogin(), !c.on) << c.entry;
        EXPECT_EQ(QFileInfo::exists(entry()), !c.on) << c.entry;
    }
}

// The check mark says on only when the entry would start this very program: not a copy that
// is gone, not another copy, not an entry the session skips. Turning it on then writes an
// entry for this program.
TEST_F(LoginItemTest, TheMarkIsOnOnlyWhenTheEntryStartsThisProgram) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString other = fake.root.filePath("build/tarnel");
    const QString link = fake.root.filePath("bin/tarnel");
    ASSERT_TRUE(QDir().mkpath(fake.root.filePath("build")) &&
                QDir().mkpath(fake.root.filePath("bin")));
    ASSERT_TRUE(QFile::copy(self, other));
    ASSERT_TRUE(QFile::link(self, link));
    const QString quotedDir = fake.root.filePath("Công cụ \"$HOME\"");
    ASSERT_TRUE(QDir().mkpath(quotedDir));
    ASSERT_TRUE(QFile::link(self, quotedDir + "/tarnel"));
    struct Case {
        const char* name;
        QString exec;
        QString tryExec;
        bool on;
    };
    const Case cases[] = {
        {"this program", self, "", true},
        {"a link to it", link, link, true},
        {"quoted, through a link", execValue(quotedDir + "/tarnel"), "", true},
        {"with arguments", self + " --open", "", true},
        {"a program that is gone", fake.root.filePath("gone/tarnel"), "", false},
        {"another copy", other, "", false},
        {"its TryExec is gone", self, fake.root.filePath("gone/tarnel"), false},
        {"a field code", self + "%%", "", false},
        {"an open quote", "\"" + self, "", false},
        {"no Exec", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = "[Desktop Entry]\nType=Application\nExec=" + c.exec + "\n";
        if (!c.tryExec.isEmpty()) text += "TryExec=" + c.tryExec + "\n";
        ASSERT_TRUE(write(entry(), text.toUtf8()));
        EXPECT_EQ(tarnel.startsAtLogin(), c.on);
        if (c.on) continue;
        tarnel.toggleLogin();
        EXPECT_TRUE(tarnel.startsAtLogin());
        EXPECT_TRUE(read(entry()).split('\n').contains(("Exec=" + execValue(self)).toUtf8()));
        EXPECT_FALSE(tarnel.panelVisible());
    }
}

// A path holding '%' cannot be written so that every session starts it: refused, and the
// mark stays off.
TEST_F(LoginItemTest, APathAnEntryCannotCarryIsRefused) {
    const QString dir = fake.root.filePath("100%");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString program = dir + "/tarnel";
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), program));
    EXPECT_EQ(setOpensAtLogin(fake.paths.configDirectory(), true, program),
              QStringLiteral("Không thể bật mở cùng phiên đăng nhập"));
    EXPECT_FALSE(QFileInfo::exists(entry()));
    // An entry an earlier version wrote for it does not count.
    ASSERT_TRUE(write(entry(), "[Desktop Entry]\nExec=" + dir.toUtf8() + "%/tarnel\n"));
    EXPECT_FALSE(opensAtLogin(fake.paths.configDirectory(), program));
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
    EXPECT_EQ(tarnel.views.hint->text(), QStringLiteral("Không thể bật mở cùng phiên đăng nhập"));

    // With no configuration folder known, there is nothing to write either.
    EXPECT_EQ(setOpensAtLogin({}, true, QStringLiteral("/usr/bin/tarnel")),
              QStringLiteral("Không thể bật mở cùng phiên đăng nhập"));
    EXPECT_EQ(setOpensAtLogin({}, false, QStringLiteral("/usr/bin/tarnel")), std::nullopt);
}

// GLib, which GNOME's and Xfce's sessions use to read autostart entries, starts the very
// program the entry was written for, however its path is spelled; the one path it cannot be
// given, one holding '%', is refused, and an entry an earlier version wrote for it counts as off.
TEST_F(LoginItemTest, GLibSessionsStartTheProgramTheEntryWasWrittenFor) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString names[] = {"plain",       "Công cụ", "a  b",    "say \"hi\"", "$HOME", "`x`",
                             "back\\slash", "it's",    "a;b&c|d", "~user",      "#1",    "=x"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString program = fake.root.filePath(name + "/tarnel");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
        ASSERT_TRUE(QFile::link(self, program));
        ASSERT_EQ(setOpensAtLogin(fake.paths.configDirectory(), true, program), std::nullopt);
        EXPECT_EQ(glibEntryProgram(entry().toStdString()), program.toStdString());
        EXPECT_TRUE(opensAtLogin(fake.paths.configDirectory(), program));
    }

    const QString percent = fake.root.filePath("100%/tarnel");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(percent).path()));
    ASSERT_TRUE(QFile::link(self, percent));
    ASSERT_TRUE(write(entry(), "[Desktop Entry]\nType=Application\nExec=" +
                                   QString(percent).replace("%", "%%").toUtf8() + "\n"));
    EXPECT_EQ(glibEntryProgram(entry().toStdString()), std::nullopt);
    EXPECT_FALSE(opensAtLogin(fake.paths.configDirectory(), percent));
}

TEST(ExecValue, EveryPathRunsAsItselfWithNoArguments) {
    struct Case {
        QString path;
        QString exec;  // as written in the entry, after the string escapes
    };
    const Case cases[] = {
        {"/usr/bin/tarnel", "/usr/bin/tarnel"},
        {"/opt/Công cụ/tarnel", "\"/opt/Công cụ/tarnel\""},
        {"/opt/100%/tarnel", ""},
        {"/opt/a;b/tarnel --ocr", "\"/opt/a;b/tarnel --ocr\""},
        {"/opt/$HOME/`x`/tarnel", "\"/opt/\\\\$HOME/\\\\`x\\\\`/tarnel\""},
        {"/opt/say \"hi\"/tarnel", "\"/opt/say \\\\\"hi\\\\\"/tarnel\""},
        {"/opt/back\\slash/tarnel", "\"/opt/back\\\\\\\\slash/tarnel\""},
        {"/opt/two\nlines/tarnel", ""},
        {"/opt/tab\there/tarnel", ""},
        {"tarnel", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(execValue(c.path), c.exec) << c.path.toStdString();
        // What is written reads back as the same program.
        if (!c.exec.isEmpty()) {
            EXPECT_EQ(execProgram(c.exec), c.path) << c.path.toStdString();
        }
    }
}

}  // namespace
