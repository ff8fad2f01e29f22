// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The product's key code (key_codes.h) of a key event the toolkit delivered, from the event's
// native codes, matched the way the global shortcuts match their letters: a key whose symbol
// is a Latin letter is that letter (so the letters follow a Latin layout such as AZERTY), and
// any other key is the key at the same position on a US keyboard (so Ctrl+P is the key labelled
// P on a US keyboard under a Cyrillic layout). kKeyCodeUnknown when the event carries no native
// code (an event made by the program) or the key is not known. Any thread.
int keyCodeOfKeyEvent(quint32 nativeScanCode, quint32 nativeVirtualKey);
