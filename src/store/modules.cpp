#include "store/modules.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString moduleFolder() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty()) return {};
    if (program.startsWith(QStringLiteral(TARNEL_BUILD_DIR "/")))
        return QStringLiteral(TARNEL_MODULE_BUILD_DIR);
    return QDir::cleanPath(
        QDir(QFileInfo(program).path()).filePath(QStringLiteral(TARNEL_MODULE_FROM_PROGRAMS)));
}

}  // namespace

void* moduleSymbol(const char* file, const char* symbol) {
    const QString folder = moduleFolder();
    if (!QDir::isAbsolutePath(folder)) return nullptr;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QLatin1String(file)));
    // A module already loaded is only referenced again.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    return handle ? dlsym(handle, symbol) : nullptr;
}
