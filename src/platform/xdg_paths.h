// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/paths.h"
#include "platform/single_instance.h"

#include <QLockFile>
#include <memory>

// The XDG base directories, read once from the environment.
class XdgPaths : public Paths {
  public:
    XdgPaths();
    QString applicationSupport() override { return support_; }
    QString runtimeDirectory() override { return runtime_; }
    QString configDirectory() override { return config_; }

  private:
    QString support_;
    QString runtime_;
    QString config_;
};

// The single-instance rule as a QLockFile "tarnel.lock" in the runtime folder. A lock left by
// a process that died is taken over.
class LockFileInstance : public SingleInstance {
  public:
    explicit LockFileInstance(QString runtimeDirectory);
    bool acquire() override;
    QString failure() const override { return failure_; }

  private:
    QString directory_;
    QString failure_;
    std::unique_ptr<QLockFile> lock_;
};
