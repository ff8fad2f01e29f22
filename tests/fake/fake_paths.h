// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/paths.h"
#include "platform/single_instance.h"

// Folders chosen by the test (usually inside a QTemporaryDir).
class FakePaths : public Paths {
  public:
    FakePaths(QString support, QString runtime, QString config = {})
        : support_(std::move(support)), runtime_(std::move(runtime)), config_(std::move(config)) {}
    QString applicationSupport() override { return support_; }
    QString runtimeDirectory() override { return runtime_; }
    QString configDirectory() override { return config_; }

  private:
    QString support_;
    QString runtime_;
    QString config_;
};

// A single-instance lock whose answer the test decides; counts the attempts.
class FakeSingleInstance : public SingleInstance {
  public:
    explicit FakeSingleInstance(bool free = true) : free_(free) {}
    bool acquire() override {
        ++attempts_;
        return free_;
    }
    int attempts() const { return attempts_; }

  private:
    bool free_;
    int attempts_ = 0;
};
