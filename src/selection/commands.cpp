// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/commands.h"

#include "app/tarnel.h"
#include "capture/privacy.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "platform/synthetic_keys.h"

namespace {

// Delivers a copy or paste command to another process, first through its accessibility tree and
// then, where no usable menu item is found, by a posted keystroke. sendCopyCommand and
// pasteToTarget both go through performMenuCommand, which checks the target, searches the menus,
// then checks again, because focus and clipboard can change while the search runs. Attribute
// values are read through axValue; a failed read becomes an empty optional, which the small
// converters turn into null, an empty list or false, so lookups chain without a test at each step.
// Nothing is remembered here between calls.
constexpr const char* kEditMenuTitles[] = {"edit", "sửa", "chỉnh sửa"};
// Titles are lowercased before the comparison, so entries in these title lists must be lower case.
// The whole title must match: "copy link" does not match "copy".
constexpr const char* kCopyItemTitles[] = {"copy", "sao chép", "chép"};
constexpr const char* kPasteItemTitles[] = {"paste", "dán"};
constexpr const char* kTextRoles[] = {kAXTextAreaRole, kAXTextFieldRole, kAXComboBoxRole};
constexpr const char* kContainerRoles[] = {kAXGroupRole, kAXWebAreaRole};
constexpr const char* kBrowserIds[] = {"com.google.Chrome", "com.google.Chrome.beta",
                                       "com.google.Chrome.dev", "com.google.Chrome.canary"};

// The match is exact and case-sensitive. N is deduced from the array, so a list can grow without a
// count to update.
template <size_t N>
bool oneOf(const QString& value, const char* const (&list)[N]) {
    for (const char* entry : list)
        if (value == QString::fromUtf8(entry)) return true;
    return false;
}

// A value of another type gives the same result as a missing one.
std::optional<QString> textOf(const std::optional<AXValue>& value) {
    if (const QString* text = value ? std::get_if<QString>(&*value) : nullptr) return *text;
    return std::nullopt;
}

AXElement elementOf(const std::optional<AXValue>& value) {
    if (const AXElement* element = value ? std::get_if<AXElement>(&*value) : nullptr)
        return *element;
    return nullptr;
}

AXElements elementsOf(const std::optional<AXValue>& value) {
    if (const AXElements* list = value ? std::get_if<AXElements>(&*value) : nullptr) return *list;
    return {};
}

bool isTrue(const std::optional<AXValue>& value) {
    const bool* flag = value ? std::get_if<bool>(&*value) : nullptr;
    return flag && *flag;
}

// Not the opposite of isTrue: for a missing or non-boolean value both return false, so the choice
// between them decides how an unknown state is treated.
bool isFalse(const std::optional<AXValue>& value) {
    const bool* flag = value ? std::get_if<bool>(&*value) : nullptr;
    return flag && !*flag;
}

// A missing number is not zero, so an item that does not report its modifiers is not taken for a
// plain shortcut.
bool isZero(const std::optional<AXValue>& value) {
    const qint64* number = value ? std::get_if<qint64>(&*value) : nullptr;
    return number && *number == 0;
}

bool secureRole(const std::optional<AXValue>& value) {
    const std::optional<QString> text = textOf(value);
    return text && isSecureRole(*text);
}

QStringList excludedApps(PlatformServices& sys) {
    return sys.settings.stringList(QString::fromLatin1(defaults::excluded));
}

// The Edit menu's Copy (or Paste) item whose command is exactly Ctrl+C (Ctrl+V) and which is
// enabled; null when there is none or the time budget ran out.
AXElement findMenuItem(PlatformServices& sys, const AXElement& app, bool paste, double start) {
    Accessibility& ax = sys.accessibility;
    const QString letter = QString::fromLatin1(paste ? "V" : "C");
    // Tested between elements, not during a read, so the search can run past the budget by the
    // reads of one item: entered at 0.14 s, four reads of up to 0.045 s can end near 0.32 s.
    auto overBudget = [&] { return sys.clock.uptimeSeconds() - start > kMenuSearchBudgetSeconds; };

    const AXElement bar = elementOf(axValue(ax, app, QString::fromLatin1(kAXMenuBar)));
    // A null menu bar needs no test: axValue gives nothing for it, the list is empty and the loop
    // does not run.
    const AXElements menus = elementsOf(axValue(ax, bar, QString::fromLatin1(kAXChildren)));
    for (const AXElement& menu : menus) {
        if (overBudget()) return nullptr;
        const QString title =
            textOf(axValue(ax, menu, QString::fromLatin1(kAXTitle))).value_or(QString()).toLower();
        if (!oneOf(title, kEditMenuTitles)) continue;

        // Only the first Edit menu is searched, whatever it holds.
        const AXElements inner = elementsOf(axValue(ax, menu, QString::fromLatin1(kAXChildren)));
        // The items sit one level down, in the first child of the menu bar entry. first() must not
        // be called on an empty list, hence the test.
        const AXElements items =
            inner.isEmpty()
                ? AXElements{}
                : elementsOf(axValue(ax, inner.first(), QString::fromLatin1(kAXChildren)));
        for (const AXElement& item : items) {
            if (overBudget()) return nullptr;
            const std::optional<QString> key =
                textOf(axValue(ax, item, QString::fromLatin1(kAXMenuItemCmdChar)));
            if (!key || key->toUpper() != letter) continue;
            // The same letter with a further modifier has a nonzero mask and is skipped.
            if (!isZero(axValue(ax, item, QString::fromLatin1(kAXMenuItemCmdModifiers)))) continue;
            const QString name = textOf(axValue(ax, item, QString::fromLatin1(kAXTitle)))
                                     .value_or(QString())
                                     .toLower();
            if (!(paste ? oneOf(name, kPasteItemTitles) : oneOf(name, kCopyItemTitles))) continue;
            // Enabled must be reported as true. When no item passes, the null result makes the
            // caller post the keystroke instead.
            if (!isTrue(axValue(ax, item, QString::fromLatin1(kAXEnabled)))) continue;
            return item;
        }
        return nullptr;
    }
    return nullptr;
}

}  // namespace

std::optional<AXValue> axValue(Accessibility& accessibility, const AXElement& element,
                               const QString& attribute) {
    if (!element) return std::nullopt;
    // The timeout is set on the accessibility object rather than passed with the request, so it is
    // set again before each read.
    accessibility.setMessagingTimeout(kMessagingTimeoutSeconds);
    return accessibility.copyAttributeValue(element, attribute);
}

bool commandAllowed(const QString& bundle, bool paste, const QStringList& excluded) {
    const bool isExcluded = isExcludedApp(bundle, excluded);
    if (paste) return !isExcluded;
    // An excluded browser from the list gives true for copy and false for paste; any other
    // excluded application gives false for both.
    return !isExcluded || oneOf(bundle, kBrowserIds);
}

bool isCommandTarget(PlatformServices& sys, qint64 pid, bool paste) {
    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    // The excluded list is read afresh on each call, so the second check in performMenuCommand
    // sees a change made since the first.
    return front && front->processIdentifier == pid && !sys.workspace.isTerminated(pid) &&
           commandAllowed(front->bundleIdentifier, paste, excludedApps(sys)) &&
           sys.accessibility.isProcessTrusted() && !sys.secureInput.lastKeyboardGrab();
}

AXElement focusedEditableElement(PlatformServices& sys, qint64 pid) {
    Accessibility& ax = sys.accessibility;
    AccessibilityAction action(ax);
    if (pid < 1 || !ax.isProcessTrusted() || sys.secureInput.lastKeyboardGrab()) return nullptr;
    const AXElement focused = elementOf(
        axValue(ax, ax.applicationElement(pid), QString::fromLatin1(kAXFocusedUIElement)));
    if (!focused) return nullptr;
    const std::optional<AXValue> role = axValue(ax, focused, QString::fromLatin1(kAXRole));
    // Either attribute can mark a password field, so one match is enough to refuse.
    if (secureRole(role) || secureRole(axValue(ax, focused, QString::fromLatin1(kAXSubrole))))
        return nullptr;
    // Only an explicit false refuses; a field that does not report its state is still accepted,
    // unlike a menu item.
    if (isFalse(axValue(ax, focused, QString::fromLatin1(kAXEnabled)))) return nullptr;
    const QString roleName = textOf(role).value_or(QString());
    if (oneOf(roleName, kTextRoles)) return focused;
    // Groups and web areas also hold plain content, so the role alone does not show that text can
    // be entered.
    if (oneOf(roleName, kContainerRoles) &&
        ax.isAttributeSettable(focused, QString::fromLatin1(kAXSelectedText)))
        return focused;
    return nullptr;
}

bool performMenuCommand(PlatformServices& sys, qint64 pid, const AXElement& element, bool paste,
                        qint64 change, bool* keysSent) {
    // Cleared first so that every early return leaves it false.
    if (keysSent) *keysSent = false;
    // One action: the checks before and after the menu search look at the focused field once.
    AccessibilityAction action(sys.accessibility);
    if (pid < 1 || (paste && !element) || !isCommandTarget(sys, pid, paste)) return false;
    Accessibility& ax = sys.accessibility;

    const double start = sys.clock.uptimeSeconds();
    const AXElement app = ax.applicationElement(pid);
    const AXElement item = app ? findMenuItem(sys, app, paste, start) : nullptr;

    // The field must still be the one in front: the very element remembered for a paste, and
    // never a password field for a copy.
    if (paste) {
        const AXElement focused = focusedEditableElement(sys, pid);
        // Compared with isEqual rather than by pointer, since the handle was obtained by a
        // separate read from the remembered one.
        if (!focused || !focused->isEqual(*element)) return false;
    } else {
        const AXElement focused =
            elementOf(axValue(ax, app, QString::fromLatin1(kAXFocusedUIElement)));
        if (focused && (secureRole(axValue(ax, focused, QString::fromLatin1(kAXSubrole))) ||
                        secureRole(axValue(ax, focused, QString::fromLatin1(kAXRole)))))
            return false;
    }
    if (!isCommandTarget(sys, pid, paste)) return false;
    // If the command was decided at count 41 and the count is now 42, the clipboard has been
    // written since, and nothing is sent.
    if (change != -1 && sys.pasteboards.general().changeCount() != change) return false;

    if (item) {
        ax.setMessagingTimeout(kMessagingTimeoutSeconds);
        const int result = ax.performAction(item, QString::fromLatin1(kAXPressAction));
        if (result == kAXErrorSuccess) return true;
        // Only errors saying the item cannot be pressed lead on to the keystroke. After any other
        // error the press may still have taken effect, and a keystroke could run the command
        // twice.
        if (result != kAXErrorActionUnsupported && result != kAXErrorNotImplemented) return false;
    }
    const bool sent = sys.syntheticKeys.post(paste ? Keystroke::Paste : Keystroke::Copy, pid);
    // Copy callers use this to count their own Ctrl+C, so that observeCopy does not take it for
    // the user's.
    if (keysSent) *keysSent = sent;
    return sent;
}

// The null element is accepted because performMenuCommand requires one only for a paste.
bool sendCopyCommand(PlatformServices& sys, qint64 pid, qint64 change, bool* keysSent) {
    return performMenuCommand(sys, pid, nullptr, false, change, keysSent);
}

void pasteToTarget(PlatformServices& sys, const RunningApplication& target,
                   const AXElement& element, qint64 change, const std::function<void()>& fallback) {
    if (sys.workspace.isTerminated(target.processIdentifier) ||
        !performMenuCommand(sys, target.processIdentifier, element, true, change)) {
        // An empty std::function throws when called, so the fallback is optional only because of
        // this test.
        if (fallback) fallback();
    }
}
