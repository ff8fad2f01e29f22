// SPDX-License-Identifier: GPL-3.0-or-later
// Making another application copy its selection or paste the clipboard: its own Edit-menu
// item pressed through accessibility, else a synthetic Ctrl+C or Ctrl+V sent to it. Before it
// acts, every command checks that the application is still in front, may be acted on, is not
// showing a password field or under another application's keyboard grab, and that the
// clipboard is still what the command was decided on. Synchronous, main thread only; the
// menu search gives up after 0.15 s and each read after 45 ms.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/accessibility.h"
#include "platform/workspace.h"

struct PlatformServices;

// The search's constants.
inline constexpr double kMenuSearchBudgetSeconds = 0.15;
inline constexpr double kMessagingTimeoutSeconds = 0.045;

// One attribute of an element with the 45 ms messaging timeout; std::nullopt for a null
// element or on any error.
std::optional<AXValue> axValue(Accessibility& accessibility, const AXElement& element,
                               const QString& attribute);

// Whether an application may be made to copy (paste = false) or paste. Paste: not excluded.
// Copy: not excluded, or one of the browsers (what they copy is then not saved).
bool commandAllowed(const QString& bundle, bool paste, const QStringList& excluded);

// The process is the application in front, still running, allowed, this process is trusted
// for accessibility and secure input is off (the last keyboard probe and a fresh look at the
// focused field).
bool isCommandTarget(PlatformServices& sys, qint64 pid, bool paste);

// The focused element of the process that can take a paste: a text field, text area or combo
// box, or a group or web area whose selected text can be set. Null for a password field, a
// disabled element, anything else, or when the process cannot be asked.
AXElement focusedEditableElement(PlatformServices& sys, qint64 pid);

// Presses the application's Copy (or Paste) item of its Edit menu, else sends Ctrl+C (Ctrl+V).
// `element` is the field a paste must go into (required for paste, ignored for copy);
// `change` the clipboard's change count the command was decided on (-1: not checked).
// True when delivered. *keysSent tells whether synthetic keys were sent.
bool performMenuCommand(PlatformServices& sys, qint64 pid, const AXElement& element, bool paste,
                        qint64 change, bool* keysSent = nullptr);

// performMenuCommand in its copy form.
bool sendCopyCommand(PlatformServices& sys, qint64 pid, qint64 change, bool* keysSent = nullptr);

// The delayed paste into the field remembered when the panel opened: runs fallback when the
// application has quit or the paste cannot be delivered.
void pasteToTarget(PlatformServices& sys, const RunningApplication& target,
                   const AXElement& element, qint64 change, const std::function<void()>& fallback);
