// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/hot_keys.h"

// In-memory hot keys. Registrations are recorded; combinations marked taken (as if held by
// another application) are refused, and so is a combination already registered here.
// press() plays a key press as the desktop would deliver it.
class FakeHotKeys : public HotKeys {
  public:
    struct Registration {
        int keyCode = 0;
        quint32 modifiers = 0;
        HotKeyId id;
    };

    bool registerHotKey(int keyCode, quint32 modifiers, HotKeyId id, HotKeyRef* ref) override;
    bool unregisterHotKey(HotKeyRef ref) override;
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool reachEveryWindow() const override { return reachEveryWindow_; }
    bool reachAnyWindow() const override { return reachAnyWindow_; }

    // Test controls.
    void markTaken(int keyCode, quint32 modifiers) { taken_.insert({keyCode, modifiers}); }
    void clearTaken() { taken_.clear(); }
    // Presses a combination: the handler gets the registered id. False when nothing is
    // registered for it (the press then goes to the application in front).
    bool press(int keyCode, quint32 modifiers);
    // Live registrations, ordered by ref.
    std::vector<Registration> registrations() const;
    bool isRegistered(int keyCode, quint32 modifiers) const;
    int registerCalls() const { return registerCalls_; }
    // Presses then arrive only while some windows are in front.
    void setReachEveryWindow(bool reach) { reachEveryWindow_ = reach; }
    // No press ever arrives: only the commands bound to the desktop's shortcuts work.
    void setReachNoWindow() { reachEveryWindow_ = reachAnyWindow_ = false; }

  private:
    std::map<HotKeyRef, Registration> live_;
    std::set<std::pair<int, quint32>> taken_;
    Handler handler_;
    HotKeyRef nextRef_ = 1;
    int registerCalls_ = 0;
    bool reachEveryWindow_ = true;
    bool reachAnyWindow_ = true;
};
