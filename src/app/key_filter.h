// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application-wide key filter: every key pressed in one of Tarnel's own windows goes
// through the controller's keyboard routing first, with the window it was sent to; the routing
// takes only keys of the panel's own window (a pop-up menu over the panel keeps its keys).

#include <QObject>

class Tarnel;

class KeyFilter : public QObject {
  public:
    explicit KeyFilter(Tarnel& tarnel) : tarnel_(tarnel) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Tarnel& tarnel_;
};
