// SPDX-License-Identifier: GPL-3.0-or-later
// Presses key chords on the Wayland session's seat through a virtual keyboard with the
// standard keymap (wlroots), else through KWin's fake input, in order, each once:
//   wayland_keys super+alt+c Down Return
// Names: a letter, Return, Escape, Down, Up, Tab, Delete, End, Home, and modifiers ctrl, shift,
// alt, super joined with '+'. On KWin, pointer=X,Y moves the pointer there first.
// Exits 1 when the compositor offers neither, 2 on an unknown name.
#include <linux/input-event-codes.h>

#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "platform/kde/fake_input.h"
#include "platform/wayland/virtual_keyboard.h"

namespace {

int codeOf(const QString& name) {
    static const struct {
        const char* name;
        int code;
    } kKeys[] = {{"ctrl", KEY_LEFTCTRL},  {"shift", KEY_LEFTSHIFT}, {"alt", KEY_LEFTALT},
                 {"super", KEY_LEFTMETA}, {"Return", KEY_ENTER},    {"Escape", KEY_ESC},
                 {"Down", KEY_DOWN},      {"Up", KEY_UP},           {"Tab", KEY_TAB},
                 {"Delete", KEY_DELETE},  {"End", KEY_END},         {"Home", KEY_HOME}};
    for (const auto& key : kKeys)
        if (name == QLatin1String(key.name)) return key.code;
    // The letters' codes follow the keyboard's rows, not the alphabet.
    static const int kLetters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                   KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                   KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    if (name.size() == 1 && name[0].toLower() >= QLatin1Char('a') &&
        name[0].toLower() <= QLatin1Char('z'))
        return kLetters[name[0].toLower().unicode() - 'a'];
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QList<QList<quint32>> chords;
    QList<double> pointer;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromUtf8(argv[i]);
        if (argument.startsWith(QLatin1String("pointer="))) {
            const QStringList xy = argument.mid(8).split(QLatin1Char(','));
            if (xy.size() != 2) return 2;
            pointer = {xy[0].toDouble(), xy[1].toDouble()};
            continue;
        }
        QList<quint32> chord;
        for (const QString& part : argument.split(QLatin1Char('+'))) {
            const int code = codeOf(part);
            if (code < 0) {
                std::fprintf(stderr, "wayland_keys: unknown key %s\n", argv[i]);
                return 2;
            }
            chord.append(quint32(code));
        }
        chords.append(chord);
    }
    VirtualKeyboard keyboard(5000);
    std::unique_ptr<FakeInput> kwin;
    if (!keyboard.isValid()) kwin = std::make_unique<FakeInput>(5000);
    if (!keyboard.isValid() && !kwin->isValid()) {
        std::fprintf(stderr, "wayland_keys: no virtual keyboard on this display\n");
        return 1;
    }
    if (!pointer.isEmpty() && (!kwin || !kwin->movePointer(pointer[0], pointer[1]))) return 1;
    for (QList<quint32> chord : chords) {
        const quint32 key = chord.takeLast();
        if (kwin ? !kwin->sendChord(chord, key, 30) : !keyboard.sendChord(chord, key, 30)) return 1;
    }
    return 0;
}
