/*
 * Compares every interface-language table in the source lang directory with the English one and
 * checks the libraries built into the binary lang directory. ReadTable parses each *_strings.inc
 * line into key and text pairs with escapes kept, so counts of "\n" and ";;" are compared as
 * written. Placeholders gives the sorted %N tokens of a text. AllMenus walks the catalog into
 * groups of caption keys shown together, and the mnemonic test resolves each group through each
 * built library and lets WithMnemonics mark it, reserving Alt-shortcut letters on the menu bar. A
 * last test checks that every language has each English tip page.
 */
#include "core/language.h"
#include "ui_text/action_catalog.h"
#include "ui_text/mnemonics.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Every interface language against the English one: the tables in lang/ as written, and the
// libraries built from them as the program loads them.

namespace {

// The source tables sit beside the test data and the built libraries sit under the binary
// directory; both paths are fixed when the file is compiled.
const QString kSourceLangDir = QDir::cleanPath(QStringLiteral(NIMBREL_TEST_DATA_DIR "/../../lang"));
const QString kBuiltLangDir = QStringLiteral(NIMBREL_BIN_DIR "/lang");

struct Table {
    QString code;
    std::vector<std::pair<QString, QString>> entries; // key, text as written (escapes kept)
};

// A missing or unreadable file gives a table with no entries, which the size comparison in the
// first test then reports.
Table ReadTable(const QString& code) {
    Table table{code, {}};
    QFile file(kSourceLangDir + u'/' + code + QStringLiteral("_strings.inc"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    // A line must be exactly {"KEY", "TEXT"}, with a trailing comma; the text is any run of
    // characters other than a quote or backslash, or of backslash escapes, so \" inside it does
    // not end it. For example {"LNG_X", "a \"b\""}, gives key LNG_X and text a \"b\" with its
    // backslashes kept. Non-matching lines fail the test and are skipped.
    static constexpr char kEntry[] = R"re(^\{"([A-Za-z0-9_]+)", "((?:[^"\\]|\\.)*)"\},$)re";
    static const QRegularExpression entry(QString::fromLatin1(kEntry));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(QStringLiteral("//")))
            continue;
        const auto match = entry.match(line);
        EXPECT_TRUE(match.hasMatch()) << code.toStdString() << ": " << line.toStdString();
        if (match.hasMatch())
            table.entries.emplace_back(match.captured(1), match.captured(2));
    }
    return table;
}

// The code is the part of the file name before the first underscore, so enu_strings.inc gives
// "enu"; English is among the codes.
QStringList TableCodes() {
    QStringList codes;
    for (const QString& name : QDir(kSourceLangDir).entryList({QStringLiteral("*_strings.inc")}))
        codes << name.section(u'_', 0, 0);
    return codes;
}

/// The placeholders of a format text, sorted, so a translation may reorder them.
QStringList Placeholders(const QString& text) {
    // For example "%2 of %1" gives ["%1", "%2"], as does "%1 of %2". The sort is by string, so
    // both sides are ordered the same way even with numbers of two or more digits.
    static const QRegularExpression placeholder(QStringLiteral("%[0-9]+"));
    QStringList found;
    for (const auto& match : placeholder.globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

// The library file is "lang" + code + ".so"; a load failure is reported, but the library is still
// returned and the caller goes on with it.
std::unique_ptr<LanguageLibrary> LoadBuilt(const QString& code) {
    auto library = std::make_unique<LanguageLibrary>();
    const bool loaded =
        library->Load(kBuiltLangDir + QStringLiteral("/lang") + code + QStringLiteral(".so"));
    EXPECT_TRUE(loaded) << code.toStdString() << ": " << library->ErrorString().toStdString();
    return library;
}

// One group of texts on screen at the same time, with a name used in failure traces.
struct Menu {
    std::string name;
    std::vector<std::string> keys; // caption keys of the shown entries
};

// Hidden or unknown actions are left out and separators add nothing. A sub-menu adds its own name
// as the caption key of its heading in the parent, and its entries form a Menu of their own,
// appended once they are collected.
void AddEntries(std::span<const CommandEntry> entries, Menu& menu, std::vector<Menu>& menus) {
    for (const CommandEntry& entry : entries) {
        if (entry.kind == CommandEntry::Kind::Action) {
            const ActionSpec* spec = FindAction(entry.name);
            if (spec != nullptr && !spec->hidden)
                menu.keys.push_back(spec->captionKey);
        } else if (entry.kind == CommandEntry::Kind::SubMenu) {
            menu.keys.emplace_back(entry.name);
            if (const MenuSpec* sub = FindMenu(entry.name)) {
                Menu inner{std::string(entry.name), {}};
                AddEntries(sub->entries, inner, menus);
                menus.push_back(std::move(inner));
            }
        }
    }
}

/// Every group of texts shown at the same time: the menu bar, each menu and sub-menu, the
/// context menus and the tray menu.
std::vector<Menu> AllMenus() {
    // Hidden menu-bar menus are left out entirely, heading and entries alike. Nested sub-menus are
    // pushed before their parent menu, and the menu bar after all of its menus.
    std::vector<Menu> menus;
    Menu bar{"menu bar", {}};
    for (const MenuSpec& spec : MenuBarMenus()) {
        if (spec.hidden)
            continue;
        bar.keys.emplace_back(spec.headingKey);
        Menu menu{std::string(spec.headingKey), {}};
        AddEntries(spec.entries, menu, menus);
        menus.push_back(std::move(menu));
    }
    menus.push_back(std::move(bar));
    const std::pair<const char*, ContextMenuKind> contexts[] = {
        {"feed list", ContextMenuKind::FeedList},
        {"group selector", ContextMenuKind::GroupSelector},
        {"item list", ContextMenuKind::ItemList},
        {"folder list", ContextMenuKind::FolderList},
        {"news-bin list", ContextMenuKind::NewsBinList},
        {"news-bin item list", ContextMenuKind::NewsBinItemList}};
    for (const auto& [name, kind] : contexts) {
        Menu menu{name, {}};
        AddEntries(ContextMenuEntries(kind), menu, menus);
        menus.push_back(std::move(menu));
    }
    Menu tray{"tray menu", {}};
    AddEntries(TrayMenuEntries(), tray, menus);
    menus.push_back(std::move(tray));
    return menus;
}

/// The letters of Alt+letter shortcuts, which no menu-bar heading may take.
QSet<QChar> AltLetters() {
    // Only shortcuts of exactly five characters count, so "Alt+N" counts while "Ctrl+Alt+G" and
    // "Alt+F4" do not; the letter is lowercased to compare with what MnemonicOf returns.
    QSet<QChar> letters;
    for (const ActionSpec& spec : ActionCatalog()) {
        const QString shortcut = QString::fromLatin1(spec.shortcut.data(), spec.shortcut.size());
        if (shortcut.size() == 5 && shortcut.startsWith(QStringLiteral("Alt+")) &&
            shortcut[4].isLetterOrNumber())
            letters.insert(shortcut[4].toLower());
    }
    return letters;
}

} // namespace

// English must have more than 400 entries and there must be at least one other table. For each
// table the count must match, and the key must match at each index. The text must not be blank,
// must have the same placeholders, and must have as many written "\n" escapes and ";;" separators
// as the English text. A key out of order ends the test.
TEST(InterfaceLanguages, EveryTableHasTheEnglishKeysInTheSameOrder) {
    const Table english = ReadTable(QStringLiteral("enu"));
    ASSERT_GT(english.entries.size(), 400U);
    const QStringList codes = TableCodes();
    EXPECT_GE(codes.size(), 2);
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        const Table table = ReadTable(code);
        ASSERT_EQ(table.entries.size(), english.entries.size());
        for (size_t i = 0; i < english.entries.size(); ++i) {
            const auto& [key, englishText] = english.entries[i];
            const auto& [ownKey, text] = table.entries[i];
            ASSERT_EQ(ownKey, key) << "entry " << i;
            EXPECT_FALSE(text.trimmed().isEmpty()) << key.toStdString();
            EXPECT_EQ(Placeholders(text), Placeholders(englishText)) << key.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("\\n")), englishText.count(QStringLiteral("\\n")))
                << key.toStdString();
            EXPECT_EQ(text.count(QStringLiteral(";;")), englishText.count(QStringLiteral(";;")))
                << key.toStdString();
        }
        // Each table is built into a library of its own name.
        EXPECT_TRUE(
            QFile::exists(kBuiltLangDir + QStringLiteral("/lang") + code + QStringLiteral(".so")))
            << "no library built from " << code.toStdString() << "_strings.inc";
    }
}

// The code is cut from the file name: "langenu.so" gives "enu.so" after mid(4) and "enu" after
// chopped(3). Each English key must resolve through the library's lookup to a non-null, non-blank
// text, and each library's LNG_LanguageName must differ from those loaded before it.
TEST(InterfaceLanguages, EveryBuiltLibraryServesEveryKeyAndNamesItsLanguage) {
    const Table english = ReadTable(QStringLiteral("enu"));
    const QStringList libraries =
        QDir(kBuiltLangDir).entryList({QStringLiteral("lang*.so")}, QDir::Files);
    EXPECT_EQ(libraries.size(), TableCodes().size());
    QSet<QString> names;
    for (const QString& file : libraries) {
        const QString code = file.mid(4).chopped(3);
        SCOPED_TRACE(code.toStdString());
        const auto library = LoadBuilt(code);
        for (const auto& [key, englishText] : english.entries) {
            const char* text = library->Lookup()(key.toLatin1().constData());
            ASSERT_NE(text, nullptr) << key.toStdString();
            EXPECT_FALSE(QString::fromUtf8(text).trimmed().isEmpty()) << key.toStdString();
        }
        const QString name = library->Text("LNG_LanguageName");
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
}

// More than ten groups are required. In each group, letters a translator marked must not repeat,
// and a text with no letter gives a null that may repeat. WithMnemonics then marks the rest, and
// every text must end with a letter of its own that is not a Han character and, on the menu bar,
// not a reserved Alt letter.
TEST(InterfaceLanguages, EveryMenuGivesEachEntryItsOwnTypeableMnemonic) {
    const std::vector<Menu> menus = AllMenus();
    ASSERT_GT(menus.size(), 10U);
    const QSet<QChar> altLetters = AltLetters();
    for (const QString& code : TableCodes()) {
        const auto library = LoadBuilt(code);
        for (const Menu& menu : menus) {
            SCOPED_TRACE(code.toStdString() + " " + menu.name);
            QStringList texts;
            for (const std::string& key : menu.keys)
                texts << library->Text(key.c_str());
            // Letters a translator wrote must not collide among themselves.
            QSet<QChar> own;
            for (const QString& text : texts) {
                const QChar letter = MnemonicOf(text);
                EXPECT_TRUE(letter.isNull() || !own.contains(letter)) << text.toStdString();
                own.insert(letter);
            }
            // Only the menu bar reserves the Alt-shortcut letters; other menus get an empty set.
            const bool isBar = menu.name == "menu bar";
            const QStringList marked = WithMnemonics(texts, isBar ? altLetters : QSet<QChar>{});
            QSet<QChar> letters;
            for (const QString& text : marked) {
                const QChar letter = MnemonicOf(text);
                EXPECT_FALSE(letter.isNull()) << "no mnemonic: " << text.toStdString();
                EXPECT_FALSE(letters.contains(letter)) << "taken twice: " << text.toStdString();
                EXPECT_TRUE(letter.script() != QChar::Script_Han) << text.toStdString();
                if (isBar)
                    EXPECT_FALSE(altLetters.contains(letter)) << text.toStdString();
                letters.insert(letter);
            }
        }
    }
}

// English sets the count: if it has 12 files, each language needs tip_1.html through tip_12.html,
// each with an <h1>. Every language found by TableCodes must have a tips folder.
TEST(InterfaceLanguages, EveryLanguageWithTipsHasAllOfThem) {
    const int english = static_cast<int>(
        QDir(kSourceLangDir + QStringLiteral("/enu/tips")).entryList(QDir::Files).size());
    ASSERT_GT(english, 0);
    for (const QString& code : TableCodes()) {
        const QDir tips(kSourceLangDir + u'/' + code + QStringLiteral("/tips"));
        ASSERT_TRUE(tips.exists()) << code.toStdString();
        for (int number = 1; number <= english; ++number) {
            QFile tip(tips.filePath(QStringLiteral("tip_%1.html").arg(number)));
            ASSERT_TRUE(tip.open(QIODevice::ReadOnly)) << tip.fileName().toStdString();
            const QString page = QString::fromUtf8(tip.readAll());
            EXPECT_TRUE(page.contains(QStringLiteral("<h1>"))) << tip.fileName().toStdString();
        }
    }
}
