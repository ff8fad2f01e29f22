// SPDX-License-Identifier: GPL-3.0-or-later
// KDE's services without KDE: the keys KGlobalAccel is given, what Tarnel's KWin script may
// tell Tarnel, and where the panel goes on the pointer's screen.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/kde/kglobalaccel_hot_keys.h"
#include "platform/kde/kwin_script.h"
#include "platform/key_codes.h"

namespace {

// Checks the KDE support with plain function calls and literal values, so no session bus or
// compositor is needed. Key codes go in and Qt key numbers come out; loose argument lists go in
// and either a filled-in struct or a refusal comes out. The later tests cover the arithmetic of
// panel placement and the text of generated scripts. The tests share nothing but this window id, a
// braced UUID, which the parsers and the activation script accept.
const QString kId = QStringLiteral("{8a6e1f5c-2b3d-4e5f-9a0b-1c2d3e4f5a6b}");

TEST(KdeServices, ShortcutKeysAreQtKeysWithQtModifiers) {
    const int v = keyCodeForLetter('V'), c = keyCodeForLetter('C');
    // A key is Qt's modifier bits joined with the letter's code: Meta 0x10000000, Shift 0x02000000
    // and 'V' 0x56 give 0x12000056. The names cross over, since kControlKey becomes Qt's Meta and
    // kCommandKey becomes Qt's Ctrl. A result of 0 means refused.
    const struct {
        int keyCode;
        quint32 modifiers;
        int key;
    } cases[] = {
        {v, kControlKey | kShiftKey, 0x12000056},   // Super+Shift+V
        {c, kControlKey | kOptionKey, 0x18000043},  // Super+Alt+C
        {c, kCommandKey | kShiftKey, 0x06000043},   // Ctrl+Shift+C
        {v, 0, 0x56},                               // no modifier
        {kKeyCodeUnknown, kControlKey, 0},          // no letter
        {v, kControlKey | 0x1, 0},                  // a bit that is no modifier
    };
    for (const auto& c : cases) EXPECT_EQ(kdeShortcutKey(c.keyCode, c.modifiers), c.key);
}

TEST(KdeServices, ActivationReportsAreCheckedBeforeTheyAreBelieved) {
    const auto report =
        parseActivation({kId, QStringLiteral("mousepad"), QStringLiteral("org.xfce.mousepad"),
                         4242.0, QStringLiteral("Ghi chú — Mousepad")});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->id, kId);
    EXPECT_EQ(report->resourceClass, QStringLiteral("mousepad"));
    EXPECT_EQ(report->desktopFileName, QStringLiteral("org.xfce.mousepad"));
    EXPECT_EQ(report->pid, 4242);
    EXPECT_EQ(report->caption, QStringLiteral("Ghi chú — Mousepad"));
    // An integer pid is as good as JavaScript's double; no window active is an empty report.
    EXPECT_EQ(parseActivation({kId, "a", "", 7, ""})->pid, 7);
    // An empty id is accepted although a malformed one is refused below, so code using a report
    // must look at the id as well as at whether there is a report.
    const auto none = parseActivation({"", "", "", 0.0, ""});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->id.isEmpty());

    // Each row breaks one rule. NaN has its own row because comparisons with it are false, so a
    // check that only refuses values below or above a range would let it through.
    const struct {
        const char* why;
        QVariantList arguments;
    } refused[] = {
        {"too few", {kId, "a", "", 1.0}},
        {"too many", {kId, "a", "", 1.0, "", ""}},
        {"id no UUID", {"1234", "a", "", 1.0, ""}},
        {"id with script", {"{\"});evil();//}", "a", "", 1.0, ""}},
        {"class no text", {kId, 5, "", 1.0, ""}},
        {"pid a text", {kId, "a", "", "1", ""}},
        {"pid fractional", {kId, "a", "", 1.5, ""}},
        {"pid negative", {kId, "a", "", -3.0, ""}},
        {"pid huge", {kId, "a", "", 1e12, ""}},
        {"pid not a number", {kId, "a", "", std::nan(""), ""}},
        {"caption too long", {kId, "a", "", 1.0, QString(5000, QLatin1Char('x'))}},
    };
    for (const auto& r : refused) EXPECT_FALSE(parseActivation(r.arguments)) << r.why;
}

TEST(KdeServices, PlacementRequestsAreChecked) {
    // The numbers are the panel's width and height, then the x, y, width and height of the
    // pointer's screen.
    const auto request =
        parsePlacementRequest({kId, "Tarnel", 640.0, 500.0, 1280.0, 0.0, 1280.0, 720.0});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->caption, QStringLiteral("Tarnel"));
    EXPECT_EQ(request->size, QSize(640, 500));
    EXPECT_EQ(request->pointerArea, QRect(1280, 0, 1280, 720));
    // A screen left of the first one has a negative origin.
    EXPECT_TRUE(parsePlacementRequest({kId, "Tarnel", 640, 500, -1920, -100, 1920, 1080}));
    // Unlike an activation report, a placement request must name a window.
    EXPECT_FALSE(parsePlacementRequest({"", "Tarnel", 640, 500, 0, 0, 1280, 720})) << "no id";
    EXPECT_FALSE(parsePlacementRequest({kId, "Tarnel", 0, 500, 0, 0, 1280, 720})) << "no width";
    EXPECT_FALSE(parsePlacementRequest({kId, "Tarnel", 640, 500, 0, 0, 1280, -720}))
        << "negative height";
    EXPECT_FALSE(parsePlacementRequest({kId, "Tarnel", 640, 500, 0, 0, 1280, 1e9}))
        << "no screen is that tall";
    EXPECT_FALSE(parsePlacementRequest({kId, "Tarnel", 640, 500, 0, 0, 1280})) << "too few";
}

TEST(KdeServices, ThePanelKeepsItsPlaceRelativeToTheCentreOfThePointersScreen) {
    const QSize panel(640, 500);
    const QRect first(0, 0, 1280, 720), second(1280, 0, 1280, 720), tall(1280, 0, 1080, 1920);
    const QPoint centredHigher(320, 90);  // centred, 20 pixels above the centre
    // The offset between the two centres is carried over. On the tall screen the centre is (1820,
    // 960), so the panel's centre goes to (1820, 940) and its corner to (1500, 690). In the last
    // row x would be 2280 and is pulled back to 1920, where the panel's right edge meets the
    // screen's.
    const struct {
        const char* name;
        QPoint topLeft;
        QRect target;
        QPoint placed;
    } cases[] = {
        {"same screen", centredHigher, first, {320, 90}},
        {"the other screen", centredHigher, second, {1600, 90}},
        {"a screen of another size", centredHigher, tall, {1280 + 220, 690}},
        {"kept inside", {1000, 600}, second, {2560 - 640, 0 + 720 - 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeOnScreen(c.topLeft, first, panel, c.target), c.placed) << c.name;
    // A panel larger than the screen starts at its corner.
    EXPECT_EQ(placeOnScreen({0, 0}, first, QSize(2000, 900), second), QPoint(1280, 0));
}

TEST(KdeServices, ScriptsCarryOnlyCheckedValues) {
    const QString script =
        kwinScript(":1.42", "/com/dovrane/tarnel/KWin", "com.dovrane.tarnel.KWin", 1234);
    EXPECT_TRUE(script.contains("service = \":1.42\""));
    EXPECT_TRUE(script.contains("tarnel = 1234;"));
    EXPECT_FALSE(script.contains('@'));
    EXPECT_TRUE(kwinActivationScript(kId).contains(kId));
    // This text would close a string literal in the script and add a statement. It is no UUID, so
    // no script is made at all.
    EXPECT_TRUE(kwinActivationScript("\"); workspace.activeClient = null; (\"").isEmpty());
    EXPECT_TRUE(kwinActivationScript("").isEmpty());
}

}  // namespace
