// Entry points the tray menu and the browser watch call into features that come later: the
// desktop's accessibility service and the screenshot companion's port. Until they are wired
// in, the process is not trusted for accessibility, no password field is seen, and the
// screenshot switch does nothing.
#include "app/tarnel.h"

namespace {

constexpr char kAccessibilityAddress[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

}  // namespace

bool Tarnel::accessibilityTrusted() {
    return accessibilityAnswers.trusted;
}

bool Tarnel::passwordFieldFocused() {
    return accessibilityAnswers.passwordFocused;
}

void Tarnel::selectionAccess() {
    sys.workspace.openSettingsAddress(QString::fromLatin1(kAccessibilityAddress));
}

void Tarnel::toggleShots() {}
