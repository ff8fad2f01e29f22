// SPDX-License-Identifier: GPL-3.0-or-later
// The real, desktop-independent services: user defaults, folders, single instance, timers,
// and the naming of applications from their windows and desktop files.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <thread>
#include <vector>

#include "platform/system_clock.h"
#include "platform/user_defaults.h"
#include "platform/x11/app_identity.h"
#include "platform/xdg_paths.h"

namespace {

// Sets an environment variable for one test and restores it.
class ScopedEnv {
  public:
    // The old value is read before qputenv overwrites it. had_ is kept separately because qgetenv
    // returns an empty array both for an unset variable and for one set to nothing.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    // A variable that was not set before is removed again, not left behind empty. Several of these
    // in one block are undone in reverse order.
    ~ScopedEnv() { had_ ? (void)qputenv(name_, old_) : (void)qunsetenv(name_); }

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(UserDefaults, ValuesSurviveTheFileAndKeepTheirTypes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tarnel.conf");
    {
        // The writer lives only in this block, so it is destroyed before the second object opens
        // the same path.
        UserDefaults settings(path);
        settings.setInteger(defaults::showKey, 151);
        settings.setBoolean(defaults::paste, true);
        settings.setBoolean(defaults::ocr, false);
        settings.setStringList(defaults::excluded, {"com.one"});
        settings.setStringList("emptyList", {});
        // A list that held something and was then emptied is a separate case from one that was
        // empty from the start. Both must read back as empty.
        settings.setStringList("emptiedList", {"com.two"});
        settings.setStringList("emptiedList", {});
        settings.setString(defaults::chromeMenuException, "com.google.Chrome");
        // Set and then removed before the file is read again, so the key must be absent afterwards
        // and not come back as 28.
        settings.setInteger(defaults::saveKey, 28);
        settings.remove(defaults::saveKey);
    }
    UserDefaults settings(path);  // read back from the file: every value is text now
    EXPECT_EQ(settings.integer(defaults::showKey), 151);
    // Each fallback is the opposite of what was stored, so a value lost on the way through the
    // file cannot pass by luck.
    EXPECT_TRUE(settings.boolean(defaults::paste, false));
    EXPECT_FALSE(settings.boolean(defaults::ocr, true));
    EXPECT_EQ(settings.stringList(defaults::excluded), QStringList{"com.one"});
    EXPECT_TRUE(settings.stringList("emptyList").isEmpty());
    EXPECT_TRUE(settings.stringList("emptiedList").isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // QSettings writes @Invalid() for a value that is not valid, and an empty list must not end up
    // as that in the file.
    EXPECT_FALSE(text.contains("@Invalid")) << text.constData();
    EXPECT_FALSE(text.contains("emptiedList")) << text.constData();
    EXPECT_EQ(settings.string(defaults::chromeMenuException), "com.google.Chrome");
    EXPECT_FALSE(settings.contains(defaults::saveKey));
    EXPECT_FALSE(settings.integer(defaults::saveKey));
    // Everything in the file is text, so a typed read has to parse it. "com.google.Chrome" is
    // neither a number nor a boolean: the integer is absent and the boolean gives its fallback.
    EXPECT_FALSE(settings.integer(defaults::chromeMenuException));
    EXPECT_TRUE(settings.boolean(defaults::chromeMenuException, true));
}

TEST(UserDefaults, LiveInTheConfigFolderUnderTheApplicationsName) {
    QTemporaryDir config;
    ScopedEnv env("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The path comes from the environment, so the variable must be set first. The temporary object
    // is destroyed at the end of this statement, before the file is looked for.
    UserDefaults().setBoolean(defaults::skipPictavor, true);
    EXPECT_TRUE(QFile::exists(config.filePath("dovrane/tarnel.conf")));
}

TEST(XdgPaths, FoldersComeFromTheEnvironment) {
    QTemporaryDir root;
    const QString runtime = root.filePath("run");
    ASSERT_TRUE(QDir().mkdir(runtime));
    // The mode mkdir leaves depends on the umask, so the owner-only permissions that a runtime
    // folder needs are set explicitly.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
        ScopedEnv run("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
        XdgPaths paths;
        EXPECT_EQ(paths.applicationSupport(), root.filePath("data"));
        EXPECT_EQ(paths.runtimeDirectory(), runtime);
        EXPECT_EQ(paths.configDirectory(), root.filePath("config"));
    }
    {
        // The XDG rules accept absolute paths only, so a relative value must lead to the default
        // below HOME.
        ScopedEnv data("XDG_DATA_HOME", "relative/is/ignored");
        ScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
        // HOME points into the temporary folder, which gives the defaults a known place and keeps
        // them away from the real home.
        ScopedEnv home("HOME", QFile::encodeName(root.path()));
        // A runtime folder that others can enter is not private.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther);
        // This is the folder accepted above; only its permissions have changed, so they alone must
        // cause the refusal.
        ScopedEnv run("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        XdgPaths paths;
        EXPECT_EQ(paths.applicationSupport(), root.filePath(".local/share"));
        EXPECT_EQ(paths.configDirectory(), root.filePath(".config"));
        // It is replaced by a private folder of our own, so the application still starts.
        const QString fallback = paths.runtimeDirectory();
        ASSERT_FALSE(fallback.isEmpty());
        EXPECT_NE(fallback, runtime);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Not one group or other bit may be set, whether for reading, writing or entering.
        EXPECT_EQ(QFileInfo(fallback).permissions() & others, QFile::Permissions());
        // The replacement must be usable as well as private, so the lock is really taken in it.
        EXPECT_TRUE(LockFileInstance(fallback).acquire());
    }
}

// Without XDG_RUNTIME_DIR, with the usual folder names under the temporary folder taken by
// something not ours to trust, Tarnel still gets a private folder of its own, and the same one
// at every start, so that the single-instance lock still works.
TEST(XdgPaths, UsualRuntimeNamesTakenByOthersFallBackToAPrivateFolder) {
    const QByteArray user = qgetenv("USER").isEmpty() ? QByteArray() : qgetenv("USER");
    struct Case {
        const char* name;
        // Occupies path before the application looks at it and returns whether that worked. spare
        // is a private folder that only the link case uses.
        std::function<bool(const QString& path, const QString& spare)> block;
    };
    // The link case points at a folder that would pass every check of its own, so following the
    // link would hide the problem.
    std::vector<Case> cases = {
        {"a file",
         [](const QString& path, const QString&) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly);
         }},
        {"a link to a private folder",
         [](const QString& path, const QString& spare) { return QFile::link(spare, path); }},
        {"a folder open to others",
         [](const QString& path, const QString&) {
             // The umask can take bits away from the mode given to mkdir, so chmod opens the
             // folder to everybody afterwards.
             return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
                    ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
         }},
    };
    // Only root can make a folder that belongs to another user.
    if (::geteuid() == 0) {
        cases.push_back({"a folder of another user", [](const QString& path, const QString&) {
                             const QByteArray native = QFile::encodeName(path);
                             // This case runs only as root, so 65534 merely has to differ from
                             // user 0 for the folder to count as foreign.
                             return ::mkdir(native.constData(), 0700) == 0 &&
                                    ::chown(native.constData(), 65534, 65534) == 0;
                         }});
    }
    for (const Case& c : cases) {
        // Each case gets a new temporary folder, so a fallback folder made in one cannot serve the
        // next.
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir(temp.path()).mkdir("spare"));
        const QString spare = temp.filePath("spare");
        ASSERT_TRUE(
            QFile::setPermissions(spare, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray userName = ::getpwuid(::geteuid())->pw_name;
        // This is the name Qt itself uses below the temporary folder when XDG_RUNTIME_DIR is
        // missing. Both usual names must be blocked, or the lookup could settle on the free one.
        const QString qtName = temp.filePath("runtime-" + QString::fromLocal8Bit(userName));
        const QString ourName = temp.filePath("tarnel-runtime-" + QString::number(::getuid()));
        ASSERT_TRUE(c.block(qtName, spare)) << c.name;
        ASSERT_TRUE(c.block(ourName, spare)) << c.name;
        // Must be set before XdgPaths is created below, so that the lookup meets the blocked names
        // and not the machine's real temporary folder.
        ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
        ScopedEnv run("XDG_RUNTIME_DIR", "");

        const QString runtime = XdgPaths().runtimeDirectory();
        ASSERT_FALSE(runtime.isEmpty()) << c.name;
        EXPECT_NE(runtime, ourName) << c.name;
        EXPECT_NE(runtime, qtName) << c.name;
        struct stat st {};
        // lstat describes the entry itself. With stat, a link to a private folder would pass as a
        // real folder.
        ASSERT_EQ(::lstat(QFile::encodeName(runtime).constData(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name;
        EXPECT_EQ(st.st_uid, ::getuid()) << c.name;
        // The mask keeps the group and other bits: 0700 leaves 0, while 0777 would leave 077.
        EXPECT_EQ(st.st_mode & 077, 0u) << c.name;
        // The next start finds the same folder, and the lock in it.
        EXPECT_EQ(XdgPaths().runtimeDirectory(), runtime) << c.name;
        LockFileInstance first(runtime);
        ASSERT_TRUE(first.acquire()) << c.name;
        // The path is worked out anew, as a second start would do. Were it different each time,
        // both locks would succeed and two copies would run.
        LockFileInstance second(XdgPaths().runtimeDirectory());
        EXPECT_FALSE(second.acquire()) << c.name;
        // A refused lock with no message means that another copy holds it, which callers must be
        // able to tell from a real failure.
        EXPECT_TRUE(second.failure().isEmpty()) << c.name;
    }
}

// Another copy holding the lock is no failure to report; having no private folder is.
TEST(LockFileInstance, NoPrivateFolderIsAFailureWithAMessage) {
    // An empty path stands for having no private folder at all.
    LockFileInstance none("");
    EXPECT_FALSE(none.acquire());
    // The text is shown to the user in Vietnamese and must contain the words for "could not
    // start".
    EXPECT_TRUE(none.failure().contains(QStringLiteral("không khởi động được")))
        << none.failure().toStdString();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    LockFileInstance first(runtime.path());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.failure().isEmpty());
    // Two objects in one process exclude each other just as two processes would, which lets the
    // test do without a child process.
    LockFileInstance second(runtime.path());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.failure().isEmpty());
}

TEST(LockFileInstance, OnlyOneHoldsTheLock) {
    QTemporaryDir runtime;
    // Held by pointer so that the test can destroy it half way and so release the lock.
    auto first = std::make_unique<LockFileInstance>(runtime.path());
    ASSERT_TRUE(first->acquire());
    EXPECT_TRUE(first->acquire());  // asking again keeps it
    LockFileInstance second(runtime.path());
    EXPECT_FALSE(second.acquire());
    // Destroying the holder frees the lock, and the object refused a moment ago can then take it;
    // a refusal is not final.
    first.reset();
    EXPECT_TRUE(second.acquire());
    EXPECT_FALSE(LockFileInstance("").acquire());
}

TEST(QtTimers, CancelledAndHandedBackWork) {
    // QCoreApplication keeps a reference to argc, so the variable has to outlive it. The
    // application comes before the timers, which need its event loop.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtTimers timers;
    int fired = 0;
    // Adds 100 where the other timer adds 1, so a wrong total tells which went wrong: 101 means
    // the cancelled timer ran, 2 that the single one ran twice.
    const TimerId cancelled = timers.start(0, false, 0, [&] { fired += 100; });
    const TimerId once = timers.start(0, false, 0, [&] { ++fired; });
    // Even with a delay of 0 the action does not run inside start. It waits for the event loop,
    // which leaves time to cancel.
    EXPECT_TRUE(timers.isActive(once));
    timers.cancel(cancelled);
    EXPECT_FALSE(timers.isActive(cancelled));
    bool handedBack = false;
    std::thread worker([&] { timers.runOnMain(0, [&] { handedBack = true; }); });
    // The worker has ended before any event is processed, so the handed-back work must survive the
    // thread that gave it.
    worker.join();
    // One call handles only what is pending at that time. Several passes leave room for work that
    // first arrives as an event and then needs another turn.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timers.isActive(once));
    EXPECT_TRUE(handedBack);

    SystemClock clock;
    const double a = clock.uptimeSeconds();
    // Two quick readings may be equal, so the rule is only that uptime does not go backwards.
    EXPECT_GE(clock.uptimeSeconds(), a);
    // now() counts seconds since 1970, and 1.7e9 falls in November 2023. Seconds of uptime would
    // be far smaller.
    EXPECT_GT(clock.now(), 1.7e9);
}

// Builds two data folders, one for the user and one for the system, with small desktop files whose
// names and window classes overlap in chosen ways.
class AppIdentity : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(home_.filePath("applications")));
        ASSERT_TRUE(QDir().mkpath(system_.filePath("applications")));
        write(home_, "tarnel-term", "Name=Test Term\nName[vi]=Thử\nStartupWMClass=TarnelTerm\n");
        // The same file name exists in the home folder, so the name "Shadowed" must not turn up in
        // any result.
        write(system_, "tarnel-term", "Name=Shadowed\n");
        write(system_, "org.xfce.mousepad", "Name=Mousepad\nName[vi]=Soạn thảo\n");
        write(system_, "debian-xterm", "Name=XTerm\nStartupWMClass=XTerm\n");
        write(system_, "keepassxc", "Name=KeePassXC\nStartupWMClass=keepassxc\n");
        write(system_, "google-chrome", "Name=Google Chrome\nStartupWMClass=Google-chrome\n");
        // The StartupWMClass line stands outside any group and must be ignored. If it counted, the
        // Firefox-esr window below would be identified as "broken".
        QFile junk(system_.filePath("applications/broken.desktop"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("no group here\nStartupWMClass=Firefox-esr\n");
    }
    // Wraps the body in a leading comment and a second group with its own Name. A parser that did
    // not stop at the next group would report "Other".
    void write(QTemporaryDir& dir, const QString& id, const QByteArray& body) {
        QFile file(dir.filePath("applications/" + id + ".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# comment\n[Desktop Entry]\nType=Application\n" + body +
                   "[Desktop Action new]\nName=Other\n");
    }
    QTemporaryDir home_, system_;
};

TEST_F(AppIdentity, IdentifierAndNameFromWindowAndDesktopFiles) {
    // The order of the folders is their precedence: home comes first, so its files hide system
    // files of the same name.
    DesktopFiles files({home_.path(), system_.path()});
    struct Case {
        // The second value is the window class and may match StartupWMClass. The third can name an
        // application directly, and the fourth is a desktop file name whose suffix is dropped.
        WindowFacts facts;
        // Usually the name of the matching desktop file, so class XTerm gives "debian-xterm".
        // Chrome is mapped to its macOS-style identifier, with unstable becoming "dev". Without a
        // match the class is used in lower case, as for "firefox-esr".
        const char* identifier;
        // The Vietnamese name wins over the plain one where a file has both. With no matching
        // file, as for the Chrome beta, the window class itself is shown.
        const char* name;
    } cases[] = {
        {{"xterm", "XTerm", "", ""}, "debian-xterm", "XTerm"},
        {{"mousepad", "Mousepad", "org.xfce.mousepad", ""}, "org.xfce.mousepad", "Soạn thảo"},
        {{"x", "Y", "", "org.xfce.mousepad.desktop"}, "org.xfce.mousepad", "Soạn thảo"},
        {{"keepassxc", "KeePassXC", "", ""}, "keepassxc", "KeePassXC"},
        {{"t", "TarnelTerm", "", ""}, "tarnel-term", "Thử"},  // home shadows the system
        {{"google-chrome", "Google-chrome", "", ""}, "com.google.Chrome", "Google Chrome"},
        {{"c", "Google-chrome-beta", "", ""}, "com.google.Chrome.beta", "Google-chrome-beta"},
        {{"c", "Google-chrome-unstable", "", ""},
         "com.google.Chrome.dev",
         "Google-chrome-unstable"},
        {{"c", "Google-chrome-canary", "", ""}, "com.google.Chrome.canary", "Google-chrome-canary"},
        {{"Navigator", "Firefox-esr", "", ""}, "firefox-esr", "Firefox-esr"},
        {{"", "", "", ""}, "", ""},
    };
    for (const Case& c : cases) {
        auto [identifier, name] = identifyApplication(c.facts, files);
        // The expected texts hold Vietnamese letters in UTF-8, so they are decoded explicitly. The
        // window class is printed to show which case failed.
        EXPECT_EQ(identifier, QString::fromUtf8(c.identifier)) << c.facts.resClass.toStdString();
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.facts.resClass.toStdString();
    }
}

}  // namespace
