// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QStringList>

#include "platform/workspace.h"

// An in-memory workspace: the frontmost application is whatever the test sets, and
// activate() calls the activation handler as the desktop would. Requests to bring an
// application to the front are recorded and change nothing, like a window manager that has
// not answered yet.
class FakeWorkspace : public Workspace {
  public:
    // Makes app frontmost (std::nullopt: nothing in front) and tells the handler.
    void activate(std::optional<RunningApplication> app) {
        front_ = std::move(app);
        if (handler_) handler_();
    }
    // Sets the frontmost application without telling the handler.
    void setFrontmost(std::optional<RunningApplication> app) { front_ = std::move(app); }
    void terminate(qint64 pid) { terminated_.insert(pid); }
    // Whether openSettingsAddress succeeds.
    void setCanOpenSettings(bool can) { canOpen_ = can; }
    const QStringList& openedAddresses() const { return opened_; }
    bool hasActivationHandler() const { return bool(handler_); }
    // The applications bringToFront was asked for, in order; its answer is settable.
    const QList<RunningApplication>& activationRequests() const { return requests_; }
    void setCanActivate(bool can) { canActivate_ = can; }
    // Whether a compositing manager runs (true unless set).
    void setCompositing(bool on) { compositing_ = on; }

    std::optional<RunningApplication> frontmostApplication() override { return front_; }
    RunningApplication currentApplication() override { return self_; }
    bool isTerminated(qint64 pid) override { return pid <= 0 || terminated_.contains(pid); }
    bool openSettingsAddress(const QString& address) override {
        opened_.append(address);
        return canOpen_;
    }
    void setActivationHandler(std::function<void()> handler) override {
        handler_ = std::move(handler);
    }
    bool hasCompositingManager() override { return compositing_; }
    bool bringToFront(const RunningApplication& app) override {
        requests_.append(app);
        return canActivate_;
    }

    RunningApplication self_{4242, kOwnBundleIdentifier, QStringLiteral("Tarnel")};

  private:
    std::optional<RunningApplication> front_;
    QSet<qint64> terminated_;
    bool canOpen_ = true;
    bool compositing_ = true;
    bool canActivate_ = true;
    QList<RunningApplication> requests_;
    QStringList opened_;
    std::function<void()> handler_;
};
