// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/terminals.h"

#include "app/tarnel.h"
#include "capture/privacy.h"
#include "platform/accessibility.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "selection/commands.h"

namespace {

// Window class names (instance or class, compared in lower case) of the common terminals.
// VTE terminals that are not listed are told by their screen's accessible role.
constexpr const char* kXtermClasses[] = {"xterm", "uxterm", "urxvt",
                                         "rxvt",  "urxvtc", "rxvt-unicode"};
// Names are compared whole, so a terminal that may show either a program name or an application id
// needs an entry for each.
constexpr const char* kTerminalClasses[] = {"st",
                                            "st-256color",
                                            "alacritty",
                                            "kitty",
                                            "wezterm",
                                            "org.wezfurlong.wezterm",
                                            "foot",
                                            "footclient",
                                            "gnome-terminal",
                                            "gnome-terminal-server",
                                            "org.gnome.terminal",
                                            "kgx",
                                            "org.gnome.console",
                                            "ptyxis",
                                            "org.gnome.ptyxis",
                                            "konsole",
                                            "org.kde.konsole",
                                            "xfce4-terminal",
                                            "org.xfce.terminal",
                                            "terminator",
                                            "tilix",
                                            "com.gexperts.tilix",
                                            "lxterminal",
                                            "qterminal",
                                            "mate-terminal",
                                            "guake",
                                            "tilda",
                                            "sakura",
                                            "roxterm",
                                            "terminology",
                                            "deepin-terminal",
                                            "cool-retro-term"};
constexpr char kTerminalRole[] = "terminal";

// Taking the array by reference lets the compiler deduce its length, so the lists need no end
// marker and can grow freely.
template <size_t N>
bool listed(const QString& name, const char* const (&list)[N]) {
    for (const char* entry : list)
        if (name.compare(QLatin1String(entry), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

// The kind comes from up to three passes, and their order decides. Every window name is tried
// against the xterm list before any is tried against the other list, so {"st", "XTerm"} gives
// Xterm even though "st" comes first.
TerminalKind terminalKind(const QStringList& windowClasses, const QString& focusedRole) {
    for (const QString& name : windowClasses)
        if (listed(name, kXtermClasses)) return TerminalKind::Xterm;
    for (const QString& name : windowClasses)
        if (listed(name, kTerminalClasses)) return TerminalKind::Terminal;
    // The role counts only when no class name matched. An empty role, as when the focus could not
    // be read, matches nothing and gives None.
    if (focusedRole.compare(QLatin1String(kTerminalRole), Qt::CaseInsensitive) == 0)
        return TerminalKind::Terminal;
    return TerminalKind::None;
}

// Every early return hands back the default value, with seen and secure false and the role empty.
// Callers therefore treat an element that cannot be read as an ordinary one, not as a password
// field.
FocusedElement focusedElementOf(PlatformServices& sys, qint64 pid) {
    Accessibility& ax = sys.accessibility;
    FocusedElement out;
    if (pid < 1 || !ax.isProcessTrusted()) return out;
    const std::optional<AXValue> focused =
        axValue(ax, ax.applicationElement(pid), QString::fromLatin1(kAXFocusedUIElement));
    // The value may hold some other type, for which get_if gives null. The pointer leads into
    // `focused`, so that variable has to stay alive as long as `element` is used.
    const AXElement* element = focused ? std::get_if<AXElement>(&*focused) : nullptr;
    if (!element || !*element) return out;
    out.seen = true;
    // An attribute that is missing or is not a string reads as an empty string, so the checks
    // below need no error path.
    auto text = [&](const char* attribute) {
        const std::optional<AXValue> value = axValue(ax, *element, QString::fromLatin1(attribute));
        const QString* s = value ? std::get_if<QString>(&*value) : nullptr;
        return s ? *s : QString();
    };
    out.role = text(kAXRole);
    // Either the role or the subrole is enough to mark a password field. The subrole is asked for
    // only when the role has not settled it.
    out.secure = isSecureRole(out.role) || isSecureRole(text(kAXSubrole));
    return out;
}

std::optional<Keystroke> keyPasteFor(PlatformServices& sys, const RunningApplication& app) {
    // When the focus cannot be read, the role is empty and the class names alone decide: a "kitty"
    // window still gets TerminalPaste.
    const FocusedElement focused = focusedElementOf(sys, app.processIdentifier);
    // This comes before the terminal check so that a focused password field gets no keystroke
    // whatever the window's class is.
    if (focused.secure) return std::nullopt;
    switch (terminalKind(app.windowClasses, focused.role)) {
        case TerminalKind::Xterm:
            return Keystroke::InsertPaste;
        case TerminalKind::Terminal:
            return Keystroke::TerminalPaste;
        case TerminalKind::None:
            break;
    }
    return Keystroke::Paste;
}

void pasteWithKeys(PlatformServices& sys, const RunningApplication& app, Keystroke keystroke,
                   qint64 change, const std::function<void()>& fallback) {
    const qint64 pid = app.processIdentifier;
    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    const QStringList excluded = sys.settings.stringList(QString::fromLatin1(defaults::excluded));
    // The conditions are tested again here because the focus, the front window or the clipboard
    // may have changed since the keystroke was chosen. `front` has to be tested before it is
    // dereferenced. Each test stops the chain when it fails.
    const bool deliverable =
        !sys.workspace.isTerminated(pid) && front && front->processIdentifier == pid &&
        commandAllowed(front->bundleIdentifier, true, excluded) &&
        !sys.secureInput.lastKeyboardGrab() && !focusedElementOf(sys, pid).secure &&
        sys.pasteboards.general().changeCount() == change;
    // The keys are posted only when every condition held, and a failed post takes the same path as
    // a refusal, so fallback runs at most once. It may be empty, and calling an empty
    // std::function would throw.
    if (!deliverable || !sys.syntheticKeys.post(keystroke, pid)) {
        if (fallback) fallback();
    }
}
