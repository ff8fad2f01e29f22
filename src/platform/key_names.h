// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Writes key glyphs the Linux way. Every text shown to the user that names keys passes
// through here: a run of modifier glyphs (⌘ ⌃ ⌥ ⇧), with the key name that follows it, becomes
// the modifiers in the order Super, Ctrl, Alt, Shift joined by "+", then the key:
//   "⌃⇧V" -> "Super+Shift+V", "⌘C" -> "Ctrl+C", "⇧⌥⌘" -> "Ctrl+Alt+Shift",
//   "⌘Y Xem lớn" -> "Ctrl+Y Xem lớn", "⇧Tab" -> "Shift+Tab".
// ⌘ is Ctrl, ⌃ is Super, ⌥ is Alt, ⇧ is Shift. The key name is the run of ASCII letters and
// digits right after the glyphs. Text without glyphs comes back unchanged. Any thread.
QString keyNames(const QString& text);
