#include "platform/xdg_paths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QStandardPaths>

namespace {

// Only a folder of ours that nobody else can enter keeps runtime files private.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    return QDir::isAbsolutePath(path) && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// A private folder of our own under the temporary folder, for sessions whose runtime folder is
// missing or open to others; empty when even that cannot be had (someone else made it first).
QString privateFallback() {
    const QString path =
        QDir::tempPath() + QStringLiteral("/tarnel-runtime-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivateFolder(path) ? path : QString();
}

}  // namespace

XdgPaths::XdgPaths() {
    support_ = qEnvironmentVariable("XDG_DATA_HOME");
    // Relative paths are invalid by the XDG rules and are ignored.
    if (!QDir::isAbsolutePath(support_)) {
        const QString home = qEnvironmentVariable("HOME");
        support_ = QDir::isAbsolutePath(home) ? home + QLatin1String("/.local/share") : QString();
    }
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without one (a session started without a login manager), Qt makes a private folder
    // under /tmp, as every Qt program does.
    if (runtime.isEmpty()) {
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    // A runtime folder that others can enter would expose the instance lock and the named
    // pasteboards; without a usable one the application would not even start.
    runtime_ = isPrivateFolder(runtime) ? QDir::cleanPath(runtime) : privateFallback();
    if (!support_.isEmpty()) support_ = QDir::cleanPath(support_);
    config_ = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config_)) {
        const QString home = qEnvironmentVariable("HOME");
        config_ = QDir::isAbsolutePath(home) ? home + QLatin1String("/.config") : QString();
    }
    if (!config_.isEmpty()) config_ = QDir::cleanPath(config_);
}

LockFileInstance::LockFileInstance(QString runtimeDirectory)
    : directory_(std::move(runtimeDirectory)) {}

bool LockFileInstance::acquire() {
    if (lock_ && lock_->isLocked()) return true;
    if (directory_.isEmpty()) return false;
    lock_ = std::make_unique<QLockFile>(directory_ + QLatin1String("/tarnel.lock"));
    // A lock is never stale by age; only by its owner being gone.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}
