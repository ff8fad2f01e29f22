// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keyboard helpers of the panel. Keys follow the Linux convention: Ctrl stands where the
// product's texts say ⌘ (pin is Ctrl+P, copy Ctrl+C), and Super where they say ⌃.

#include <QObject>

class QLineEdit;

// Watches a text field for input-method composition and keeps the answer in the field's
// "composing" property, so that keys meant for the input method (Return, Esc, arrows, Tab)
// are left to it while it composes.
class PreeditWatch : public QObject {
  public:
    explicit PreeditWatch(QLineEdit* field);
    static bool composing(const QLineEdit* field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
