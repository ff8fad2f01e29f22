// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/modules.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr std::array<const char*, 2> kModules = {kImageModuleFile, kTextModuleFile};
// Names the inherited descriptors, in the order of kModules; -1 for a missing module.
constexpr char kInheritedVariable[] = "TARNEL_MODULE_FILES";

std::once_flag opened;
std::array<int, kModules.size()> descriptors = {-1, -1};

QString moduleFolder() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty()) return {};
    if (program.startsWith(QStringLiteral(TARNEL_BUILD_DIR "/")))
        return QStringLiteral(TARNEL_MODULE_BUILD_DIR);
    return QDir::cleanPath(
        QDir(QFileInfo(program).path()).filePath(QStringLiteral(TARNEL_MODULE_FROM_PROGRAMS)));
}

void openFromFolder() {
    const QString folder = moduleFolder();
    if (!QDir::isAbsolutePath(folder)) return;
    for (size_t i = 0; i < kModules.size(); ++i) {
        const QByteArray path =
            QFile::encodeName(QDir(folder).filePath(QLatin1String(kModules[i])));
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // Above the standard streams, which a child's own replace: a program started with
        // one of them closed gets that number here.
        if (fd >= 0 && fd <= STDERR_FILENO) {
            const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            ::close(fd);
            fd = moved;
        }
        descriptors[i] = fd;
    }
}

// The descriptors the parent named, when each names an open regular file; false (and none
// taken) otherwise.
bool takeInherited() {
    const char* named = std::getenv(kInheritedVariable);
    if (!named) return false;
    std::array<int, kModules.size()> taken;
    const char* next = named;
    for (size_t i = 0; i < kModules.size(); ++i) {
        char* end = nullptr;
        const long fd = std::strtol(next, &end, 10);
        if (end == next || fd < -1 || fd > 65535) return false;
        if (*end != (i + 1 < kModules.size() ? ',' : '\0')) return false;
        next = end + 1;
        struct stat file;
        if (fd >= 0 && (::fstat(int(fd), &file) != 0 || !S_ISREG(file.st_mode))) return false;
        taken[i] = int(fd);
    }
    for (size_t i = 0; i < kModules.size(); ++i) {
        // Nothing the worker starts inherits them in turn.
        if (taken[i] >= 0) ::fcntl(taken[i], F_SETFD, FD_CLOEXEC);
        descriptors[i] = taken[i];
    }
    return true;
}

int descriptorOf(const char* file) {
    for (size_t i = 0; i < kModules.size(); ++i) {
        if (std::strcmp(kModules[i], file) == 0) return descriptors[i];
    }
    return -1;
}

}  // namespace

void openModules() {
    std::call_once(opened, openFromFolder);
}

void inheritModules() {
    std::call_once(opened, [] {
        if (!takeInherited()) openFromFolder();
    });
    unsetenv(kInheritedVariable);
}

ModuleInheritance moduleInheritance() {
    openModules();
    ModuleInheritance inheritance;
    inheritance.environmentEntry = std::string(kInheritedVariable) + '=';
    for (size_t i = 0; i < kModules.size(); ++i) {
        if (i > 0) inheritance.environmentEntry += ',';
        inheritance.environmentEntry += std::to_string(descriptors[i]);
        if (descriptors[i] >= 0) inheritance.descriptors.push_back(descriptors[i]);
    }
    return inheritance;
}

void* moduleSymbol(const char* file, const char* symbol) {
    openModules();
    const int fd = descriptorOf(file);
    if (fd < 0) return nullptr;
    // The file opened at launch, whatever now sits at its path. A module already loaded is
    // only referenced again.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? dlsym(handle, symbol) : nullptr;
}
