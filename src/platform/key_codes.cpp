// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_codes.h"

#include <array>

namespace {

// Key codes of A..Z in alphabetical order.
constexpr std::array<int, 26> kLetterKeyCodes = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                                 45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};

}  // namespace

int keyCodeForLetter(char letter) {
    // Lower case is folded by plain ASCII arithmetic, whatever the locale: 'c' becomes 'C', whose
    // index 2 holds key code 8.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return kKeyCodeUnknown;
    return kLetterKeyCodes[letter - 'A'];
}

char letterForKeyCode(int keyCode) {
    // The index of the match is the letter's place in the alphabet: code 9 sits at index 21, which
    // gives 'V'.
    for (size_t i = 0; i < kLetterKeyCodes.size(); ++i) {
        if (kLetterKeyCodes[i] == keyCode) return static_cast<char>('A' + i);
    }
    return 0;
}
