// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg_paths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>

namespace {

// Only a folder of ours that nobody else can enter keeps runtime files private.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    return QDir::isAbsolutePath(path) && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// A private folder of our own under the temporary folder, for sessions whose runtime folder is
// missing or open to others. Its usual name is fixed, so that every copy started finds the same
// lock; when somebody else holds that name, a folder of ours from an earlier start, else a new
// one with a name nobody can take first (mkdtemp). Empty only when none can be made.
QString privateFallback() {
    const QString temp = QDir::tempPath();
    const QString name = QStringLiteral("tarnel-runtime-") + QString::number(::getuid());
    const QString usual = temp + u'/' + name;
    ::mkdir(QFile::encodeName(usual).constData(), 0700);
    if (isPrivateFolder(usual)) return usual;
    QStringList earlier =
        QDir(temp).entryList({name + QStringLiteral("-??????")}, QDir::Dirs | QDir::Hidden);
    earlier.sort();
    for (const QString& folder : earlier) {
        if (isPrivateFolder(temp + u'/' + folder)) return temp + u'/' + folder;
    }
    QByteArray pattern = QFile::encodeName(usual + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data())) return {};
    const QString made = QFile::decodeName(pattern);
    return isPrivateFolder(made) ? made : QString();
}

}  // namespace

XdgPaths::XdgPaths() {
    support_ = qEnvironmentVariable("XDG_DATA_HOME");
    // Relative paths are invalid by the XDG rules and are ignored.
    if (!QDir::isAbsolutePath(support_)) {
        const QString home = qEnvironmentVariable("HOME");
        support_ = QDir::isAbsolutePath(home) ? home + QLatin1String("/.local/share") : QString();
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without one (a session started without a login manager), or with one that others can
    // enter (it would expose the instance lock and the named pasteboards), a private folder of
    // our own under the temporary folder.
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
    failure_.clear();
    if (directory_.isEmpty()) {
        failure_ = QStringLiteral(
            "Tarnel không khởi động được: không có thư mục riêng tư để chạy "
            "(XDG_RUNTIME_DIR chưa được đặt và không tạo được thư mục riêng "
            "trong thư mục tạm).");
        return false;
    }
    lock_ = std::make_unique<QLockFile>(directory_ + QLatin1String("/tarnel.lock"));
    // A lock is never stale by age; only by its owner being gone.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    if (lock_->error() != QLockFile::LockFailedError) {
        failure_ = QStringLiteral("Tarnel không khởi động được: không tạo được tệp khóa "
                                  "trong thư mục riêng tư %1.")
                       .arg(directory_);
    }
    return false;
}
