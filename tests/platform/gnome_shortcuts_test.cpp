// SPDX-License-Identifier: GPL-3.0-or-later
// GNOME's custom shortcuts: the accelerator text, the command line, a key held by another
// custom shortcut, and what Tarnel writes into the settings (kept in memory here).
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gnome/gnome_shortcuts.h"
#include "platform/key_codes.h"

namespace {

// The settings live in memory, for this process only, from its start.
const bool kInMemory = setenv("GSETTINGS_BACKEND", "memory", 1) == 0;

constexpr char kMediaKeys[] = "org.gnome.settings-daemon.plugins.media-keys";
constexpr char kCustom[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr char kOther[] = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";

QString read(const char* path, const char* key) {
    GSettings* settings = g_settings_new_with_path(kCustom, path);
    gchar* value = g_settings_get_string(settings, key);
    QString out = QString::fromUtf8(value);
    g_free(value);
    g_object_unref(settings);
    return out;
}

void write(const char* path, const char* binding) {
    GSettings* settings = g_settings_new_with_path(kCustom, path);
    g_settings_set_string(settings, "name", "Terminal");
    g_settings_set_string(settings, "command", "xterm");
    g_settings_set_string(settings, "binding", binding);
    g_object_unref(settings);
}

QStringList list() {
    GSettings* settings = g_settings_new(kMediaKeys);
    gchar** values = g_settings_get_strv(settings, "custom-keybindings");
    QStringList out;
    for (gchar** v = values; *v; ++v) out.append(QString::fromUtf8(*v));
    g_strfreev(values);
    g_object_unref(settings);
    return out;
}

void setList(const QList<const char*>& paths) {
    GSettings* settings = g_settings_new(kMediaKeys);
    QList<const char*> values = paths;
    values.append(nullptr);
    g_settings_set_strv(settings, "custom-keybindings", values.data());
    g_object_unref(settings);
}

TEST(GnomeShortcuts, AcceleratorsAndCommands) {
    const int v = keyCodeForLetter('V');
    const struct {
        quint32 modifiers;
        const char* text;
    } cases[] = {{kControlKey | kShiftKey, "<Super><Shift>v"},
                 {kControlKey | kOptionKey, "<Super><Alt>v"},
                 {kCommandKey | kShiftKey, "<Control><Shift>v"},
                 {kCommandKey | kControlKey | kOptionKey | kShiftKey, "<Control><Super><Alt><Shift>v"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gnomeAccelerator(v, c.modifiers), QString::fromLatin1(c.text));
        const auto parsed = parseGnomeAccelerator(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->first, v);
        EXPECT_EQ(parsed->second, c.modifiers);
    }
    // GNOME's other spellings read the same; what names no letter with known modifiers, not.
    EXPECT_EQ(parseGnomeAccelerator("<Primary><Mod4>V"),
              std::make_pair(v, kCommandKey | kControlKey));
    for (const char* text : {"", "<Super>F1", "<Hyper>v", "<Super>", "<Super v", "<Super>vv"})
        EXPECT_FALSE(parseGnomeAccelerator(QString::fromLatin1(text))) << text;
    EXPECT_TRUE(gnomeAccelerator(v, 0x4000).isEmpty());

    // The executable is one word for GNOME's shell-like parsing, whatever its path holds.
    const QString command = gnomeShortcutCommand("/opt/it's here/tarnel", "--save");
    EXPECT_EQ(command, "'/opt/it'\\''s here/tarnel' --save");
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(command.toUtf8().constData(), nullptr, &argv, nullptr));
    EXPECT_STREQ(argv[0], "/opt/it's here/tarnel");
    EXPECT_STREQ(argv[1], "--save");
    EXPECT_EQ(argv[2], nullptr);
    g_strfreev(argv);
}

TEST(GnomeShortcuts, TakenKeysAndWrittenSettings) {
    ASSERT_TRUE(kInMemory);
    GnomeShortcuts keys({{1, {"--open", "Tarnel: Mở lịch sử"}},
                         {2, {"--save", "Tarnel: Lưu clipboard"}},
                         {3, {"--copy-selection", "Tarnel: Chép phần chọn"}}},
                        "/usr/bin/tarnel");
    ASSERT_TRUE(keys.isValid()) << "GNOME's settings schemas are not installed";
    ASSERT_TRUE(keys.bindsDesktopShortcuts());

    // Another command's shortcut holds Super+Shift+T.
    write(kOther, "<Super><Shift>t");
    setList({kOther});
    const HotKeyId open{kHotKeySignature, 1}, save{kHotKeySignature, 2};
    HotKeyRef ref = 7;
    EXPECT_FALSE(keys.registerHotKey(keyCodeForLetter('T'), kControlKey | kShiftKey, open, &ref));
    EXPECT_EQ(ref, 0u);
    HotKeyRef openRef = 0, saveRef = 0;
    ASSERT_TRUE(keys.registerHotKey(keyCodeForLetter('V'), kControlKey | kShiftKey, open, &openRef));
    ASSERT_TRUE(keys.registerHotKey(keyCodeForLetter('C'), kControlKey | kOptionKey, save, &saveRef));

    // Written: ours beside the other's, each with its name, command and key; the copy-selection
    // command is not registered, so it gets no key.
    ASSERT_TRUE(keys.bindDesktopShortcuts());
    const QByteArray openPath = GnomeShortcuts::pathFor("--open").toUtf8();
    const QByteArray savePath = GnomeShortcuts::pathFor("--save").toUtf8();
    QStringList paths = list();
    EXPECT_EQ(paths.size(), 3) << paths.join(' ').toStdString();
    EXPECT_TRUE(paths.contains(kOther));
    EXPECT_TRUE(paths.contains(openPath));
    EXPECT_TRUE(paths.contains(savePath));
    EXPECT_EQ(read(openPath.constData(), "binding"), "<Super><Shift>v");
    EXPECT_EQ(read(openPath.constData(), "command"), "'/usr/bin/tarnel' --open");
    EXPECT_EQ(read(openPath.constData(), "name"), "Tarnel: Mở lịch sử");
    EXPECT_EQ(read(savePath.constData(), "binding"), "<Super><Alt>c");
    EXPECT_EQ(read(kOther, "binding"), "<Super><Shift>t");

    // Our own keys never count as taken, and a second write replaces the first: a key let go
    // leaves its shortcut empty and out of the list.
    ASSERT_TRUE(keys.unregisterHotKey(saveRef));
    ASSERT_TRUE(keys.unregisterHotKey(openRef));
    ASSERT_TRUE(keys.registerHotKey(keyCodeForLetter('V'), kControlKey | kShiftKey, open, &openRef));
    ASSERT_TRUE(keys.bindDesktopShortcuts());
    paths = list();
    EXPECT_EQ(paths.size(), 2) << paths.join(' ').toStdString();
    EXPECT_FALSE(paths.contains(savePath));
    EXPECT_EQ(read(savePath.constData(), "binding"), "");
    EXPECT_EQ(read(openPath.constData(), "binding"), "<Super><Shift>v");
}

}  // namespace
