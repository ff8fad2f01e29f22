// SPDX-License-Identifier: GPL-3.0-or-later
// Which road a copy and a paste take: the text the application in front highlighted (the
// primary selection) before its Edit menu, never a Ctrl+C to a terminal, and keys where no
// field can be seen; and what the user is told.
#include <QPushButton>

#include "platform/settings.h"
#include "selection/terminals.h"
#include "selection_fixture.h"

namespace {

// Runs copySelection() and the panel's choose() on the fake platform and compares the posted keys,
// the menu presses, the saved history, the clipboard and the tooltip with what a row expects. A
// row's arrange function changes the default scene, an editor with pid 77 and a focused text area,
// before the command starts. Delays pass when a test calls advance() on the fake timers, so it can
// look both before and after a delayed step. KeyPaste adds one saved item and turns pasting on for
// the Return cases.
const QString kNothingNew = QStringLiteral("Không có nội dung mới · hãy bôi đen rồi thử lại");
const QString kSaved = QStringLiteral("Đã lưu trên máy");
const QString kHint = QStringLiteral("Đã sao chép · nhấn Ctrl+V trong ô cần dán");
// Differs from kEditorPid (77), so a highlight owned by this pid does not belong to the
// application in front.
constexpr qint64 kOtherPid = 88;

PasteboardItem textItem(const QString& text) {
    return {{QString::fromLatin1(NSPasteboardTypeString), text.toUtf8()}};
}

}  // namespace

// The using declarations make protected fixture members public. The arrange lambdas in the case
// tables are not members of the class, so without them t.fake and t.focusOn would not compile.
class Roads : public SelectionTest {
  public:
    using SelectionTest::fake;
    using SelectionTest::focusOn;
    using SelectionTest::kEditorPid;

    // `pid` highlights `text`.
    void highlight(qint64 pid, const PasteboardItem& item) {
        // The owner's pid travels with the item. The same kind of text is expected to be taken
        // when the owner is 77, the application in front, and passed over when it is 88.
        fake.pasteboards.fakePrimary().setItem(item, pid);
    }
    QString clipboardText() {
        const auto text =
            fake.pasteboards.general().string(QString::fromLatin1(NSPasteboardTypeString), 1 << 20);
        // A clipboard without text reads as an empty string, so isEmpty() covers both a missing
        // and an empty text.
        return text.value_or(QString());
    }
    // Keeps the editor's pid, so highlights made as kEditorPid still come from the application in
    // front and keys are still expected at 77. Just the names and the window class change, which
    // is what terminalKind() goes by.
    RunningApplication xterm{kEditorPid,
                             QStringLiteral("debian-xterm"),
                             QStringLiteral("XTerm"),
                             0,
                             {QStringLiteral("xterm"), QStringLiteral("XTerm")}};
};

// The strings in saved have the form that SelectionTest::saved() builds, title, dot, source, as in
// "echo a · XTerm". An empty list means the copy left no history.
struct CopyCase {
    const char* name;
    std::function<void(Roads&)> arrange;
    QStringList saved;  // after the copy has settled
    int menuPresses;    // the Edit menu's Copy
    QString message;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failing row
// would be shown as raw bytes.
void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class CopyRoads : public Roads, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyRoads, CopySelectionTakesTheHighlightedTextOfTheApplicationInFrontFirst) {
    const CopyCase& c = GetParam();
    // Runs after SetUp(), so it overrides the default editor, and before copySelection(), which
    // reads the scene.
    c.arrange(*this);
    tarnel->copySelection();
    // Past the wait of an Edit-menu copy, while its outcome (or one given at once) shows.
    fake.timers.advance(1300);
    // Read before the next advance, while the message is still up.
    EXPECT_EQ(statusMessage(), c.message);
    // Lets anything still waiting finish, so a late save or menu press would be counted below.
    fake.timers.advance(2000);
    EXPECT_EQ(saved(), c.saved);
    EXPECT_EQ(copyItem->presses, c.menuPresses);
    EXPECT_EQ(keysPosted(), 0) << "no keystroke on these roads";
    // Of the expected messages, these two go with text that reached the clipboard: saved, and
    // copied from an excluded application without saving. The refusals and "nothing new" leave
    // nothing of ours to check.
    if (c.message == kSaved || c.message.startsWith(QStringLiteral("Chrome"))) {
        // What was highlighted is on the clipboard, ours, and known as our own write.
        EXPECT_TRUE(fake.pasteboards.general().ownsIt());
        EXPECT_EQ(tarnel->live.lastChange, fake.pasteboards.general().changeCount());
        EXPECT_FALSE(clipboardText().isEmpty());
    }
}

// Tests are named by row index because GoogleTest allows just letters, digits and underscores in
// parameter names, and the case names hold blanks and colons.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRoads,
    ::testing::ValuesIn(QList<CopyCase>{
        {"highlighted in the editor in front",
         [](Roads& t) { t.highlight(Roads::kEditorPid, textItem("bôi đen")); },
         {"bôi đen · Mousepad"},
         0,
         kSaved},
        {"highlighted in another application: the editor's own Copy",
         [](Roads& t) { t.highlight(kOtherPid, textItem("của ứng dụng khác")); },
         {},
         1,
         kNothingNew},
        {"only blanks highlighted: the editor's own Copy",
         [](Roads& t) { t.highlight(Roads::kEditorPid, textItem("  \n ")); },
         {},
         1,
         kNothingNew},
        {"nothing highlighted anywhere: the editor's own Copy",
         [](Roads& t) { t.fake.pasteboards.fakePrimary().clearContent(); },
         {},
         1,
         kNothingNew},
        {"a terminal with nothing highlighted: no Ctrl+C, a hint",
         [](Roads& t) {
             // With the editor in front an empty selection leads to one press of its Copy, as in
             // the row above. The terminal in front brings the expected presses down to 0.
             t.fake.pasteboards.fakePrimary().clearContent();
             t.fake.workspace.setFrontmost(t.xterm);
         },
         {},
         0,
         kNothingNew},
        {"a terminal told by its screen's role",
         [](Roads& t) {
             // The editor stays in front with its own window class. The role of the focused
             // element is what makes it count as a terminal here.
             t.fake.pasteboards.fakePrimary().clearContent();
             t.focusOn(FakeAccessibility::node(QStringLiteral("terminal")));
         },
         {},
         0,
         kNothingNew},
        {"a terminal's highlighted text, without accessibility",
         [](Roads& t) {
             // Not trusted and not grantable: the copy has to get by on the primary selection,
             // with no look at the accessibility tree.
             t.fake.accessibility.setTrusted(false);
             t.fake.accessibility.setGrantable(false);
             t.fake.workspace.setFrontmost(t.xterm);
             t.highlight(Roads::kEditorPid, textItem("echo a"));
         },
         {"echo a · XTerm"},
         0,
         kSaved},
        {"a password manager's marker",
         [](Roads& t) {
             // One item with two types. The text alone would pass as ordinary; the hint type
             // beside it is what makes the copy refuse.
             t.highlight(Roads::kEditorPid,
                         {{QString::fromLatin1(NSPasteboardTypeString), "bí mật"},
                          {QStringLiteral("x-kde-passwordManagerHint"), "secret"}});
         },
         {},
         0,
         "Đã bỏ qua nội dung riêng tư"},
        {"a credential",
         [](Roads& t) { t.highlight(Roads::kEditorPid, textItem("password=hunter22")); },
         {},
         0,
         "Đã bỏ qua nội dung có thể nhạy cảm"},
        {"a password field in front",
         [](Roads& t) {
             // The highlight would be saved if a text area had the focus, as in the first row. The
             // password role of the focused element stops it.
             t.highlight(Roads::kEditorPid, textItem("không đọc"));
             t.focusOn(FakeAccessibility::node(kAXPasswordTextRole));
         },
         {},
         0,
         "Bỏ qua ứng dụng riêng tư hoặc bị loại trừ"},
        {"an excluded browser: copied, not saved",
         [](Roads& t) {
             t.fake.workspace.setFrontmost(
                 RunningApplication{Roads::kEditorPid, "com.google.Chrome", "Google Chrome"});
             // The exclusion list holds application ids, so this entry must equal the second field
             // of the application set in front above, not its display name.
             t.fake.settings.setStringList(defaults::excluded, {"com.google.Chrome"});
             t.highlight(Roads::kEditorPid, textItem("trang web"));
         },
         {},
         0,
         "Chrome · chỉ sao chép, không lưu lịch sử"},
    }),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(Roads, TheHighlightedTextIsCopiedEvenWhenTheApplicationCopiedSomethingElse) {
    editorCopies("cũ");
    highlight(kEditorPid, textItem("mới bôi đen"));
    tarnel->copySelection();
    // No timer is advanced first: the highlighted text must be on the clipboard and in the history
    // when copySelection() returns. The older "cũ" must not be saved along the way.
    EXPECT_EQ(clipboardText(), "mới bôi đen");
    EXPECT_EQ(saved(), QStringList{"mới bôi đen · Mousepad"});
}

TEST_F(Roads, TerminalsAreToldByTheirWindowClassOrTheirScreen) {
    // The first argument is the window class pair, the second the role of the focused element.
    // Xterm is a kind of its own because KeyRoads expects another keystroke for it than for other
    // terminals.
    EXPECT_EQ(terminalKind({"xterm", "XTerm"}, {}), TerminalKind::Xterm);
    EXPECT_EQ(terminalKind({"urxvt", "URxvt"}, {}), TerminalKind::Xterm);
    EXPECT_EQ(terminalKind({"xfce4-terminal", "Xfce4-terminal"}, {}), TerminalKind::Terminal);
    EXPECT_EQ(terminalKind({"gnome-terminal-server", "Gnome-terminal"}, {}),
              TerminalKind::Terminal);
    EXPECT_EQ(terminalKind({"Alacritty", "Alacritty"}, {}), TerminalKind::Terminal);
    // An unknown class is still a terminal when the role says so. A text area's role or no
    // information at all gives None.
    EXPECT_EQ(terminalKind({"whatever", "Whatever"}, "terminal"), TerminalKind::Terminal);
    EXPECT_EQ(terminalKind({"mousepad", "Mousepad"}, "AXTextArea"), TerminalKind::None);
    EXPECT_EQ(terminalKind({"Navigator", "firefox-esr"}, {}), TerminalKind::None);
    EXPECT_EQ(terminalKind({}, {}), TerminalKind::None);
}

// --- Paste on Return where no field can be seen ---

class KeyPaste : public Roads {
  public:
    void SetUp() override {
        // The base must run first, since it creates the controller and the store that the next
        // lines use.
        Roads::SetUp();
        fake.settings.setBoolean(defaults::paste, true);
        const QString text = QStringLiteral("dán tôi");
        ASSERT_TRUE(tarnel->store->save(text.toUtf8(), kTextItem, text,
                                        QString::fromLatin1(NSPasteboardTypeString), "Ghi chú"));
    }
    // The application in front shows no field to accessibility (a browser whose page tree is
    // built only for a screen reader).
    void hideFields() { app->attributes.remove(QString::fromLatin1(kAXFocusedUIElement)); }
    // A failed ASSERT in this helper returns from the helper alone; the calling test goes on with
    // its own checks.
    void returnInPanel() {
        tarnel->show();
        ASSERT_TRUE(tarnel->panelVisible());
        tarnel->choose();
        // choose() just schedules the paste. This passes the wait for the panel to close, after
        // which keys are posted or given up.
        fake.timers.advance(200);
    }
    bool warned() const {
        // Copies of a Qt image that share their data have the same cache key, so this tells which
        // symbol is shown without comparing pixels.
        return fake.statusItem.image_.cacheKey() ==
               tarnel->tray.statusSymbols.value(QStringLiteral("exclamationmark.triangle"))
                   .cacheKey();
    }
};

struct KeyCase {
    const char* name;
    std::function<void(KeyPaste&)> arrange;
    Keystroke keys;
    bool primaryToo;  // the item is the highlighted text too
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyRoads : public KeyPaste, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyRoads, KeysFollowTheKindOfApplication) {
    const KeyCase& c = GetParam();
    c.arrange(*this);
    tarnel->show();
    // The button already offers to paste, so the panel has settled on pasting before Return.
    EXPECT_EQ(tarnel->views.copy->text(), QStringLiteral("Dán  ↵"));
    tarnel->choose();
    EXPECT_EQ(keysPosted(), 0) << "only once the panel has closed";
    fake.timers.advance(200);
    ASSERT_EQ(keysPosted(), 1);
    // One keystroke, addressed to the editor's pid; the Edit menu's Paste must stay unpressed.
    EXPECT_EQ(fake.syntheticKeys.posted()[0], std::make_pair(c.keys, kEditorPid));
    EXPECT_EQ(pasteItem->presses, 0);
    EXPECT_TRUE(statusMessage().isEmpty());
    const auto primary =
        fake.pasteboards.fakePrimary().string(QString::fromLatin1(NSPasteboardTypeString), 1 << 20);
    // A missing primary text counts as false, so rows with primaryToo false pass whether the
    // selection is empty or holds something else.
    EXPECT_EQ(primary.has_value() && *primary == "dán tôi", c.primaryToo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyRoads,
    ::testing::ValuesIn(QList<KeyCase>{
        {"no field seen", [](KeyPaste& t) { t.hideFields(); }, Keystroke::Paste, false},
        {"not on the accessibility bus",
         [](KeyPaste& t) { t.fake.accessibility.addApplication(Roads::kEditorPid, nullptr); },
         Keystroke::Paste, false},
        {"xterm",
         [](KeyPaste& t) {
             // The one row that expects the item in the primary selection as well as on the
             // clipboard; it goes with InsertPaste.
             t.hideFields();
             t.fake.workspace.setFrontmost(t.xterm);
         },
         Keystroke::InsertPaste, true},
        {"a VTE terminal's screen",
         [](KeyPaste& t) { t.focusOn(FakeAccessibility::node(QStringLiteral("terminal"))); },
         Keystroke::TerminalPaste, false},
    }),
    [](const auto& info) { return std::to_string(info.index); });

struct UndeliveredCase {
    const char* name;
    std::function<void(KeyPaste&)> arrange;
};

void PrintTo(const UndeliveredCase& c, std::ostream* out) {
    *out << c.name;
}

class Undelivered : public KeyPaste, public ::testing::WithParamInterface<UndeliveredCase> {};

TEST_P(Undelivered, AnUndeliveredPasteSaysSoWithoutAWarning) {
    GetParam().arrange(*this);
    returnInPanel();
    EXPECT_EQ(keysPosted(), 0);
    // The item stays on the clipboard, so the hint asks the user to press Ctrl+V instead of
    // reporting a failure.
    EXPECT_EQ(statusMessage(), kHint);
    EXPECT_FALSE(warned()) << "the copy itself worked";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Undelivered,
    ::testing::ValuesIn(QList<UndeliveredCase>{
        {"a password field seen",
         [](KeyPaste& t) { t.focusOn(FakeAccessibility::node(kAXPasswordTextRole)); }},
        {"keys refused",
         [](KeyPaste& t) {
             // Hiding the field leads to the road that posts keys, which is then refused.
             t.hideFields();
             t.fake.syntheticKeys.setAvailable(false);
         }},
        {"a password field focused meanwhile",
         [](KeyPaste& t) {
             t.hideFields();
             // Queued before Return and due at 40, inside the 200 that returnInPanel() advances.
             // The focus thus changes between choose() and the moment keys would go out, and a
             // password field found then must still stop them.
             t.fake.timers.runOnMain(
                 40, [&t] { t.focusOn(FakeAccessibility::node(kAXPasswordTextRole)); });
         }},
        {"another application holds the keyboard",
         [](KeyPaste& t) {
             t.hideFields();
             t.fake.secureInput.setKeyboardGrabbed(true);
         }},
    }),
    [](const auto& info) { return std::to_string(info.index); });
