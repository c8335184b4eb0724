/*
 * Maps ProgramSettings fields to INI values through two tables of member pointers: the numbered
 * values with fixed names, and the later values with readable names. ReadSettings walks both
 * tables and parses each stored text by the member's type. When writing is allowed, it writes
 * defaults back for missing or malformed fixed values and records the first run. SaveSettings
 * writes every field back in the same order except the first-run marker. Both keep the autostart
 * entry in step with runAtStart, using the text AutostartEntryText builds with two layers of
 * escaping.
 */
#include "core/settings.h"

#include "core/program_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <array>
#include <variant>

namespace {

using SettingField =
    std::variant<QString ProgramSettings::*, bool ProgramSettings::*, int ProgramSettings::*>;

// number is the value's position in the fixed list; only the first-run marker's number is ever
// compared.
struct SettingDescriptor {
    int number;
    const char* name;
    SettingField field;
};

// The value names are fixed: they are what earlier versions wrote, so they must not change.
constexpr std::array<SettingDescriptor, 25> kSettingDescriptors{{
    {1, "DF30C27C7F534D8B2C5D2DF7AC25D96E", &ProgramSettings::databasePath},
    {2, "D7426DA33C8E1E1649772A9F46FC14F5", &ProgramSettings::interfaceLanguage},
    {3, "64EB73A816D05E75620138F814A3ED9D", &ProgramSettings::helpLanguage},
    {4, "5075C03186A94E1FB9C683EF49066B6C", &ProgramSettings::firstRun},
    {5, "448F5E3CF207294C203F67C2BAC14CA7", &ProgramSettings::rememberWindow},
    {6, "01703E401C3164B3C7F37F72948DEEC1", &ProgramSettings::windowTop},
    {7, "E29B1C17C4AD1B77890AA53A3F59CA1D", &ProgramSettings::windowLeft},
    {8, "ABA4D5BF2AFC513BC9434433AFBB1ECA", &ProgramSettings::windowWidth},
    {9, "687B0539646E3F97D3E92D0DE4706B50", &ProgramSettings::windowHeight},
    {10, "F0EB1D5650A82559D999EF24D314CBE0", &ProgramSettings::windowMaximised},
    {11, "BC86E0C61414116028AAE4FC5056FCE8", &ProgramSettings::showSplash},
    {12, "70F39EF0B2A1047937FEA788F112399A", &ProgramSettings::runMinimised},
    {13, "7204FD59D0B4DC65000AF472578125A1", &ProgramSettings::runAtStart},
    {14, "7C1F6E506B845AFA8173F4BE6A65FB18", &ProgramSettings::showTips},
    {15, "0A272F25FD5E8A06065EF8EE41A88BEA", &ProgramSettings::useProgramProxy},
    {16, "2917BD72E936A66ED9000A9178F4B833", &ProgramSettings::proxyHost},
    {17, "13F7F415EDC8156A47FFE24E4AFC3ADA", &ProgramSettings::proxyPort},
    {18, "DDAB7B7B49C114C43EDE8229730B3186", &ProgramSettings::playNewItemSound},
    {19, "2A89CC8C4925F07833C84D4690B48C01", &ProgramSettings::newItemSoundPath},
    {20, "706DDF91FDAF43636D9CBD9813837ACF", &ProgramSettings::dateConversion},
    {21, "93219F794EC988C649C8FE02BF42834E", &ProgramSettings::nextTip},
    {22, "39BB80F18C181E5C3404D50254261F3C", &ProgramSettings::browserImages},
    {23, "E990312094C94849B964CFA7ABF903C3", &ProgramSettings::browserSounds},
    {24, "DDD930CB441D199D68F6BC9F21943680", &ProgramSettings::browserVideos},
    // Later values have readable names.
    {25, "TransferTimeLimitSeconds", &ProgramSettings::transferTimeLimitSeconds},
}};

// Has no number: these values are read leniently, and ReadSettings never writes them back.
struct LaterSetting {
    const char* name;
    SettingField field;
};

// SettingField holds only QString, bool and int member pointers, so a field of any other type
// fails to compile here.
constexpr std::array<LaterSetting, 7> kLaterSettings{{
    {"FetchFeedIcons", &ProgramSettings::fetchFeedIcons},
    {"DesktopNotifications", &ProgramSettings::desktopNotifications},
    {"ParallelTransfers", &ProgramSettings::parallelTransfers},
    {"TransfersPerHost", &ProgramSettings::transfersPerHost},
    {"StreamsPerHost", &ProgramSettings::streamsPerHost},
    {"QuietTransferSeconds", &ProgramSettings::quietTransferSeconds},
    {"KeepSearchIndex", &ProgramSettings::keepSearchIndex},
}};

// The descriptor number of the first-run marker, which both reading and saving handle apart from
// the others.
constexpr int kFirstRunMarker = 4;
const QString kDefaultLanguage = QStringLiteral("ENU");

// An INI file holds text only, so the stored form decides the type: integers are decimal
// text, booleans 0 or 1. "true"/"false" are also taken, as Qt itself writes them so.
std::optional<int> ReadInteger(const QVariant& stored) {
    // A missing key gives an invalid QVariant; the caller then picks the default.
    if (!stored.isValid())
        return std::nullopt;
    if (stored.typeId() == QMetaType::Int)
        return stored.toInt();
    // Any other stored type counts as malformed, such as the string list QSettings makes from a
    // value with commas.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    // Base 10 only, so " 42 " is read as 42 after trimming, while "0x10" and text beyond int range
    // fail.
    const int value = stored.toString().trimmed().toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<bool> ReadBoolean(const QVariant& stored) {
    if (!stored.isValid())
        return std::nullopt;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // Only the words are compared case-insensitively; "yes", "2" or an empty text is malformed.
    const QString text = stored.toString().trimmed();
    if (text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Booleans are stored as 1 or 0, a form ReadBoolean accepts back. Strings and integers go in as
// they are.
QVariant StoredForm(const ProgramSettings& settings, const SettingField& field) {
    return std::visit(
        [&settings](auto member) -> QVariant {
            const auto& value = settings.*member;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
                return value ? 1 : 0;
            else
                return value;
        },
        field);
}

QString EscapeExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // "%" starts a field code in Exec; a literal one is doubled.
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

// The second layer: every desktop-entry string value has its own escapes, so the backslashes added
// by EscapeExecArgument are doubled here. For example, the path a$b becomes "a\$b" and then
// "a\\$b" in the file.
QString EscapeDesktopString(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Quorvane"), QStringLiteral("Nimbrel 3"));
}

std::unique_ptr<QSettings> OpenSettingsFile(const QString& path) {
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QString DefaultAutostartEntryPath() {
    // GenericConfigLocation is ~/.config unless XDG_CONFIG_HOME names another folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/nimbrel.desktop");
}

ProgramSettings ReadSettings(QSettings& store, const std::optional<AutostartEntry>& autostart,
                             SettingsAccess access) {
    ProgramSettings settings;
    // A default-constructed copy supplies every fallback, so the member initialisers in
    // ProgramSettings are the only defaults.
    const ProgramSettings defaults;
    const bool mayWrite = access == SettingsAccess::ReadWrite;

    for (const SettingDescriptor& descriptor : kSettingDescriptors) {
        const QString name = QString::fromLatin1(descriptor.name);
        const QVariant stored = store.value(name);

        // A missing marker is written as 0, so only the first read-write run sees firstRun true. A
        // read-only read reports true each time but leaves the marker missing.
        if (descriptor.number == kFirstRunMarker) {
            if (const auto marker = ReadBoolean(stored)) {
                settings.firstRun = *marker;
            } else {
                settings.firstRun = true;
                if (mayWrite)
                    store.setValue(name, 0);
            }
            continue;
        }

        std::visit(
            [&](auto member) {
                using Value = std::decay_t<decltype(settings.*member)>;
                if constexpr (std::is_same_v<Value, QString>) {
                    // A string is never malformed. A missing one becomes a null QString, not the
                    // member's default, so a missing language is empty here until the fallback
                    // below.
                    settings.*member = stored.isValid() ? stored.toString() : QString();
                } else {
                    const auto read = [&] {
                        if constexpr (std::is_same_v<Value, bool>)
                            return ReadBoolean(stored);
                        else
                            return ReadInteger(stored);
                    }();
                    // For example, a windowWidth stored as "wide" fails ReadInteger, so 700 is
                    // used, and when writing is allowed "700" replaces the bad text.
                    if (read) {
                        settings.*member = *read;
                    } else {
                        settings.*member = defaults.*member;
                        if (mayWrite)
                            store.setValue(name, StoredForm(defaults, descriptor.field));
                    }
                }
            },
            descriptor.field);
    }
    // A missing or malformed later value takes its default without being written; SaveSettings is
    // the first to store it.
    for (const LaterSetting& later : kLaterSettings) {
        const QVariant stored = store.value(QString::fromLatin1(later.name));
        std::visit(
            [&](auto member) {
                using Value = std::decay_t<decltype(settings.*member)>;
                if constexpr (std::is_same_v<Value, QString>)
                    settings.*member = stored.isValid() ? stored.toString() : QString();
                else if constexpr (std::is_same_v<Value, bool>)
                    settings.*member = ReadBoolean(stored).value_or(defaults.*member);
                else
                    settings.*member = ReadInteger(stored).value_or(defaults.*member);
            },
            later.field);
    }
    // Languages fall back without writing: the fallback reaches the file only at exit.
    if (settings.interfaceLanguage.isEmpty())
        settings.interfaceLanguage = kDefaultLanguage;
    if (settings.helpLanguage.isEmpty())
        settings.helpLanguage = kDefaultLanguage;

    if (mayWrite) {
        // Writes the defaults set above to disk now instead of at exit.
        store.sync();
        // On a first run the first-start question asks before the session starts the program.
        if (autostart && !settings.firstRun)
            UpdateAutostartEntry(*autostart, settings.runAtStart);
    }
    return settings;
}

bool SaveSettings(QSettings& store, const ProgramSettings& settings,
                  const std::optional<AutostartEntry>& autostart) {
    for (const SettingDescriptor& descriptor : kSettingDescriptors) {
        // The marker is left as ReadSettings wrote it, so saving cannot make the next start a
        // first run.
        if (descriptor.number == kFirstRunMarker)
            continue;
        store.setValue(QString::fromLatin1(descriptor.name),
                       StoredForm(settings, descriptor.field));
    }
    for (const LaterSetting& later : kLaterSettings)
        store.setValue(QString::fromLatin1(later.name), StoredForm(settings, later.field));
    // sync comes before status, because errors in writing the file show only after it.
    store.sync();
    if (autostart)
        UpdateAutostartEntry(*autostart, settings.runAtStart);
    // Only the settings store decides the result; the autostart step reports nothing.
    return store.status() == QSettings::NoError;
}

QString AutostartEntryText(const QString& programPath) {
    // All placeholders are filled in one pass, so a "%1" inside the path is not substituted again.
    // For example, /usr/bin/nim gives the line Exec="/usr/bin/nim" --autostart.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2 %3\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(QString::fromUtf8(program_info::kProgramName),
             EscapeDesktopString(EscapeExecArgument(programPath)),
             QString::fromLatin1(kAutostartArgument));
}

void UpdateAutostartEntry(const AutostartEntry& autostart, bool enabled) {
    if (!enabled) {
        // Removing an entry that does not exist simply fails, and the result is ignored.
        QFile::remove(autostart.entryPath);
        return;
    }
    // Creates the autostart folder when it is absent. QSaveFile writes a temporary file and
    // replaces the entry only on commit, so a failed write leaves any old entry as it was.
    QDir().mkpath(QFileInfo(autostart.entryPath).absolutePath());
    QSaveFile file(autostart.entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(AutostartEntryText(autostart.programPath).toUtf8());
    file.commit();
}
