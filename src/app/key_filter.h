#pragma once
// The application-wide key filter: every key pressed in one of Tarnel's own windows goes
// through the controller's keyboard routing first, which may consume it.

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
