// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kde/kwin_script.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Longer texts than this are no window's: the call is refused.
constexpr qsizetype kMaxText = 4096;
// No screen is larger than this, in either direction.
constexpr qint64 kMaxCoordinate = 1 << 20;

// The type is tested before reading, as toString() would also turn numbers into text. The limit
// counts UTF-16 units.
std::optional<QString> textOf(const QVariant& value) {
    if (value.metaType().id() != QMetaType::QString) return std::nullopt;
    QString text = value.toString();
    if (text.size() > kMaxText) return std::nullopt;
    return text;
}

// A whole number, as JavaScript hands numbers over: a double or any integer type.
std::optional<qint64> wholeOf(const QVariant& value, qint64 low, qint64 high) {
    qint64 whole = 0;
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            whole = value.toLongLong();
            break;
        case QMetaType::ULongLong:
            // A larger value would turn negative when converted, and could then slip past the
            // range check below.
            if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            whole = value.toLongLong();
            break;
        case QMetaType::Double: {
            const double d = value.toDouble();
            // Converting a NaN, an infinity or an oversized double to an integer is undefined, so
            // these are refused first. The limit of 1e15 lies below 2^53, where doubles still hold
            // whole numbers exactly: 800.0 gives 800, 800.5 is refused.
            if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 1e15) return std::nullopt;
            whole = qint64(d);
            break;
        }
        default:
            return std::nullopt;
    }
    // Both bounds are inclusive and apply to whichever type the number came in.
    if (whole < low || whole > high) return std::nullopt;
    return whole;
}

// KWin's internal ids are UUIDs in braces; anything else is refused.
bool isWindowId(const QString& id) {
    // fromString also accepts a UUID without braces, so the parsed value is written out again and
    // compared. Letter case is ignored, because toString gives lower case. An accepted id thus
    // holds only hex digits, hyphens and the braces, which lets kwinActivationScript put it inside
    // a quoted string.
    const QUuid uuid = QUuid::fromString(id);
    return !uuid.isNull() && uuid.toString(QUuid::WithBraces) == id.toLower();
}

}  // namespace

// One argument of the wrong type or range rejects the whole call; nothing is filled in with a
// default. The pid may be 0 but must fit 32 bits.
std::optional<KWinWindowReport> parseActivation(const QVariantList& arguments) {
    if (arguments.size() != 5) return std::nullopt;
    const auto id = textOf(arguments[0]);
    const auto resourceClass = textOf(arguments[1]);
    const auto desktopFile = textOf(arguments[2]);
    const auto pid = wholeOf(arguments[3], 0, std::numeric_limits<qint32>::max());
    const auto caption = textOf(arguments[4]);
    if (!id || !resourceClass || !desktopFile || !pid || !caption) return std::nullopt;
    if (!id->isEmpty() && !isWindowId(*id)) return std::nullopt;
    // Without an id there is no window, so the other fields are dropped even if they were filled,
    // and the caller gets an empty report.
    if (id->isEmpty()) return KWinWindowReport{};
    return KWinWindowReport{*id, *resourceClass, *desktopFile, *pid, *caption};
}

std::optional<KWinPlacementRequest> parsePlacementRequest(const QVariantList& arguments) {
    if (arguments.size() != 8) return std::nullopt;
    const auto id = textOf(arguments[0]);
    const auto caption = textOf(arguments[1]);
    // Unlike an activation, a placement always concerns a window, so an empty id is refused here.
    if (!id || !caption || !isWindowId(*id)) return std::nullopt;
    qint64 numbers[6];
    // Arguments 2 to 7 in order: window width and height, area x and y, area width and height.
    for (int i = 0; i < 6; ++i) {
        // Sizes are positive; the area's origin may lie left of or above the first screen.
        const bool size = i == 0 || i == 1 || i == 4 || i == 5;
        // The limit of 1 << 20 = 1048576 in both directions keeps the narrowing to int below
        // lossless.
        const auto n = wholeOf(arguments[2 + i], size ? 1 : -kMaxCoordinate, kMaxCoordinate);
        if (!n) return std::nullopt;
        numbers[i] = *n;
    }
    return KWinPlacementRequest{
        *id, *caption, QSize(int(numbers[0]), int(numbers[1])),
        QRect(int(numbers[2]), int(numbers[3]), int(numbers[4]), int(numbers[5]))};
}

QPoint placeOnScreen(const QPoint& topLeft, const QRect& planned, const QSize& size,
                     const QRect& target) {
    const auto axis = [](int at, int plannedStart, int plannedLength, int length, int targetStart,
                         int targetLength) {
        // The offset is the distance from the position that would centre the window on the planned
        // screen. A 400 wide window at 860 on a screen from 0 to 1920 would be centred at 760, so
        // its offset is 100. On a target starting at 1920 and 1280 wide, it goes to 1920 + 440 +
        // 100 = 2460, inside the allowed 1920 to 2800.
        const int offset = at - (plannedStart + (plannedLength - length) / 2);
        const int placed = targetStart + (targetLength - length) / 2 + offset;
        // Inside the target; a window larger than it starts at its edge.
        return std::max(targetStart, std::min(placed, targetStart + targetLength - length));
    };
    return {
        axis(topLeft.x(), planned.x(), planned.width(), size.width(), target.x(), target.width()),
        axis(topLeft.y(), planned.y(), planned.height(), size.height(), target.y(),
             target.height())};
}

// The script calls "activated" when KWin signals an activation, and once as it starts. For a new
// window of process pid it calls "placement" and acts in the callback: only an answer of true
// moves the window, keeps it above the others, hides it from taskbar, pager and switcher, and
// activates it. Missing texts are sent as "" and a missing pid as 0, so the argument types that
// parseActivation expects hold.
QString kwinScript(const QString& service, const QString& path, const QString& interface,
                   qint64 pid) {
    // Plasma 6 names windows where Plasma 5 named clients; the script speaks both.
    static const char* const kScript = R"JS(
(function () {
    const service = "@SERVICE@", path = "@PATH@", iface = "@INTERFACE@", tarnel = @PID@;
    const six = workspace.activeWindow !== undefined;
    function text(value) { return value === undefined || value === null ? "" : String(value); }
    function whole(value) { return typeof value === "number" && value > 0 ? value : 0; }
    function report(w) {
        if (!w) {
            callDBus(service, path, iface, "activated", "", "", "", 0, "");
            return;
        }
        callDBus(service, path, iface, "activated", text(w.internalId), text(w.resourceClass),
                 text(w.desktopFileName), whole(w.pid), text(w.caption));
    }
    function pointerArea() {
        const p = workspace.cursorPos;
        return six ? workspace.clientArea(KWin.PlacementArea, workspace.screenAt(p),
                                          workspace.currentDesktop)
                   : workspace.clientArea(KWin.PlacementArea, p, workspace.currentDesktop);
    }
    function added(w) {
        if (!w || w.pid !== tarnel) return;
        const g = w.frameGeometry, a = pointerArea();
        callDBus(service, path, iface, "placement", text(w.internalId), text(w.caption),
                 g.width, g.height, a.x, a.y, a.width, a.height, function (place, x, y) {
            if (place !== true) return;
            const now = w.frameGeometry;
            w.frameGeometry = {x: x, y: y, width: now.width, height: now.height};
            w.keepAbove = true;
            w.skipTaskbar = true;
            w.skipPager = true;
            w.skipSwitcher = true;
            if (six) workspace.activeWindow = w; else workspace.activeClient = w;
        });
    }
    if (six) {
        workspace.windowActivated.connect(report);
        workspace.windowAdded.connect(added);
        report(workspace.activeWindow);
    } else {
        workspace.clientActivated.connect(report);
        workspace.clientAdded.connect(added);
        report(workspace.activeClient);
    }
})();
)JS";
    // The values go in unescaped between double quotes, so they must hold no quote or backslash.
    // The pid stands without quotes, because the script compares it with !== and a string would
    // then differ from each window's numeric pid.
    return QString::fromLatin1(kScript)
        .replace(QLatin1String("@SERVICE@"), service)
        .replace(QLatin1String("@PATH@"), path)
        .replace(QLatin1String("@INTERFACE@"), interface)
        .replace(QLatin1String("@PID@"), QString::number(pid));
}

// isWindowId ignores letter case but the script's comparison does not, so id has to be passed on
// as KWin reported it. When no window matches, the script does nothing.
QString kwinActivationScript(const QString& id) {
    if (!isWindowId(id)) return {};
    static const char* const kScript = R"JS(
(function () {
    const six = workspace.activeWindow !== undefined;
    const windows = six ? workspace.windowList() : workspace.clientList();
    for (let i = 0; i < windows.length; ++i) {
        if (String(windows[i].internalId) !== "@ID@") continue;
        if (six) workspace.activeWindow = windows[i]; else workspace.activeClient = windows[i];
        break;
    }
})();
)JS";
    return QString::fromLatin1(kScript).replace(QLatin1String("@ID@"), id);
}
