// SPDX-License-Identifier: GPL-3.0-or-later
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/gnome/gnome_shortcuts.h"

#include <QStringList>
#include <memory>

#include "platform/key_codes.h"

namespace {

// Translates hot keys to and from GNOME's accelerator texts and keeps them as custom shortcuts in
// GSettings. registerHotKey only reads the settings, to refuse a key that a foreign entry holds,
// and leaves the bookkeeping to CommandHotKeys. bindDesktopShortcuts writes what is registered at
// that moment, so it has to run after the registrations it should store. Both tell our entries
// from foreign ones by the folder prefix that pathFor builds and isOwnPath tests.
constexpr char kMediaKeys[] = "org.gnome.settings-daemon.plugins.media-keys";
constexpr char kCustomKey[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr char kCustomFolder[] = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
constexpr char kOwnPrefix[] = "tarnel";

// The overload follows the pointer type, so one deleter serves both and each early return drops
// its references.
struct Unref {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

// Modifier names, in the order GNOME writes them, and the names it also reads.
struct ModifierName {
    const char* name;
    quint32 mask;
};
constexpr ModifierName kWritten[] = {
    {"<Control>", kCommandKey}, {"<Super>", kControlKey}, {"<Alt>", kOptionKey}, {"<Shift>", kShiftKey}};
// Lowercase and without brackets, the form parseGnomeAccelerator compares with; several names may
// share a mask.
constexpr ModifierName kRead[] = {{"control", kCommandKey}, {"ctrl", kCommandKey},
                                  {"primary", kCommandKey}, {"super", kControlKey},
                                  {"mod4", kControlKey},    {"alt", kOptionKey},
                                  {"mod1", kOptionKey},     {"shift", kShiftKey}};

// Looked up before use because GSettings ends the process when it is asked by name for a schema
// that is not installed; null lets the callers give up instead. TRUE searches the parent sources
// too.
Ref<GSettingsSchema> schema(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    return Ref<GSettingsSchema>(g_settings_schema_source_lookup(source, id, TRUE));
}

QStringList strings(GSettings* settings, const char* key) {
    QStringList out;
    gchar** values = g_settings_get_strv(settings, key);
    for (gchar** value = values; value && *value; ++value) out.append(QString::fromUtf8(*value));
    g_strfreev(values);
    return out;
}

QString string(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    QString out = QString::fromUtf8(value);
    g_free(value);
    return out;
}

// The dash is part of the test: a folder named tarnelx stays foreign.
bool isOwnPath(const QString& path) {
    return path.startsWith(QLatin1String(kCustomFolder) + QLatin1String(kOwnPrefix) +
                           QLatin1Char('-'));
}

}  // namespace

QString gnomeAccelerator(int keyCode, quint32 modifiers) {
    const char letter = letterForKeyCode(keyCode);
    if (letter == 0 || (modifiers & ~kHotKeyModifiers) != 0) return {};
    QString out;
    for (const ModifierName& m : kWritten)
        if (modifiers & m.mask) out += QLatin1String(m.name);
    return out + QChar::fromLatin1(letter).toLower();
}

// Each round takes one bracketed name off the front and adds its mask, so order and repeats do not
// matter: Primary and Alt before V give kCommandKey | kOptionKey and the key code of V. One
// unknown name rejects the whole text.
std::optional<std::pair<int, quint32>> parseGnomeAccelerator(const QString& accelerator) {
    QString rest = accelerator.trimmed();
    quint32 modifiers = 0;
    while (rest.startsWith(QLatin1Char('<'))) {
        const qsizetype end = rest.indexOf(QLatin1Char('>'));
        if (end < 0) return std::nullopt;
        const QString name = rest.mid(1, end - 1).toLower();
        quint32 mask = 0;
        for (const ModifierName& m : kRead)
            if (name == QLatin1String(m.name)) mask = m.mask;
        if (mask == 0) return std::nullopt;
        modifiers |= mask;
        rest = rest.mid(end + 1);
    }
    // Key names such as F5 have more than one character and end here, as does the empty text. The
    // ASCII bound keeps the narrowing to char exact.
    if (rest.size() != 1 || !rest[0].isLetter() || rest[0].unicode() > 0x7f) return std::nullopt;
    const int keyCode = keyCodeForLetter(char(rest[0].toUpper().unicode()));
    if (keyCode == kKeyCodeUnknown) return std::nullopt;
    return std::make_pair(keyCode, modifiers);
}

QString gnomeShortcutCommand(const QString& executable, const QString& option) {
    // Single quotes keep every character as it is; a quote inside ends them, is escaped and
    // starts them again.
    QString quoted = executable;
    // The path /opt/it's/app becomes '/opt/it'\''s/app'. The option is appended unquoted, so it
    // must hold nothing that a shell would split or expand.
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1String("' ") + option;
}

GnomeShortcuts::GnomeShortcuts(QHash<quint32, Command> commands, QString executable)
    : commands_(std::move(commands)), executable_(std::move(executable)) {}

// The option --copy-selection gives a folder ending in tarnel-copy-selection/. Options that differ
// only in their leading dashes would share one folder.
QString GnomeShortcuts::pathFor(const QString& option) {
    QString name = option;
    while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    return QLatin1String(kCustomFolder) + QLatin1String(kOwnPrefix) + QLatin1Char('-') + name +
           QLatin1Char('/');
}

bool GnomeShortcuts::isValid() const {
    return schema(kMediaKeys) && schema(kCustomKey);
}

bool GnomeShortcuts::registerHotKey(int keyCode, quint32 modifiers, HotKeyId id,
                                    HotKeyRef* ref) {
    if (ref) *ref = 0;
    Ref<GSettingsSchema> media = schema(kMediaKeys);
    Ref<GSettingsSchema> custom = schema(kCustomKey);
    if (media && custom) {
        // A custom shortcut of another command holds the key.
        Ref<GSettings> list(g_settings_new_full(media.get(), nullptr, nullptr));
        for (const QString& path : strings(list.get(), "custom-keybindings")) {
            // Our own entries are no conflict, since bindDesktopShortcuts rewrites them. GSettings
            // accepts only paths that begin and end with a slash, so other entries are passed
            // over.
            if (isOwnPath(path) || !path.startsWith(QLatin1Char('/')) ||
                !path.endsWith(QLatin1Char('/')))
                continue;
            Ref<GSettings> one(
                g_settings_new_full(custom.get(), nullptr, path.toUtf8().constData()));
            const auto held = parseGnomeAccelerator(string(one.get(), "binding"));
            // A binding that does not parse, such as an empty one, counts as no conflict.
            if (held && held->first == keyCode && held->second == modifiers) return false;
        }
    }
    return CommandHotKeys::registerHotKey(keyCode, modifiers, id, ref);
}

bool GnomeShortcuts::bindDesktopShortcuts() {
    Ref<GSettingsSchema> media = schema(kMediaKeys);
    Ref<GSettingsSchema> custom = schema(kCustomKey);
    if (!media || !custom) return false;
    Ref<GSettings> list(g_settings_new_full(media.get(), nullptr, nullptr));
    QStringList paths;
    // Foreign entries keep their order at the front. Ours are dropped here and added again below,
    // so repeated calls leave no duplicates.
    for (const QString& path : strings(list.get(), "custom-keybindings"))
        if (!isOwnPath(path)) paths.append(path);
    // Ours that are no longer registered are emptied, so GNOME forgets their keys.
    for (auto it = commands_.cbegin(); it != commands_.cend(); ++it) {
        const QString path = pathFor(it->option);
        Ref<GSettings> one(g_settings_new_full(custom.get(), nullptr, path.toUtf8().constData()));
        QString binding;
        for (const Registration& r : registrations())
            if (r.id.signature == kHotKeySignature && r.id.id == it.key())
                binding = gnomeAccelerator(r.keyCode, r.modifiers);
        // Empty when the command has no registration or its key has no accelerator text; its path
        // then stays out of the list.
        if (binding.isEmpty()) {
            g_settings_reset(one.get(), "name");
            g_settings_reset(one.get(), "command");
            g_settings_reset(one.get(), "binding");
            continue;
        }
        // The list is written last, so a failure here leaves it as it was, though folders handled
        // earlier may already hold new values.
        if (!g_settings_set_string(one.get(), "name", it->name.toUtf8().constData()) ||
            !g_settings_set_string(one.get(), "command",
                                   gnomeShortcutCommand(executable_, it->option)
                                       .toUtf8()
                                       .constData()) ||
            !g_settings_set_string(one.get(), "binding", binding.toUtf8().constData()))
            return false;
        paths.append(path);
    }
    // The pointers in values point into bytes, which must therefore be complete before they are
    // taken and outlive the call. The closing null marks the end of the array.
    QList<QByteArray> bytes;
    for (const QString& path : paths) bytes.append(path.toUtf8());
    QList<const gchar*> values;
    for (const QByteArray& b : bytes) values.append(b.constData());
    values.append(nullptr);
    const bool written = g_settings_set_strv(list.get(), "custom-keybindings", values.data());
    // GSettings hands writes to its backend without waiting; this blocks until they are done.
    g_settings_sync();
    return written;
}
