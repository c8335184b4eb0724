#pragma once

#include <QLibrary>
#include <QString>

/// Shown as it is, untranslated, when no language library can be loaded: without one the
/// program has no texts to show anything else with, so it ends after this message.
inline constexpr const char* kLanguageLibraryMissing =
    "Critical error: cannot find user interface libraries!";

/// The export every language library provides: the UTF-8 text for a key, or null when the
/// library has no text for it.
using GetInterfaceStringFn = const char* (*)(const char* key);

/// The folder of the language libraries, ending in "/": `programDir`/lang/ when it holds the
/// English library (a build tree or an unpacked folder); for an installed program, whose files
/// are in "<prefix>/share/nimbrel", the private library folder "<prefix>/lib/nimbrel/lang/"
/// when that holds it; else `programDir`/lang/.
[[nodiscard]] QString LanguageLibraryDir(const QString& programDir);

/// The library for `languageCode`: lang<code in lower case>.so in `LanguageLibraryDir` when
/// that file exists, otherwise the English langenu.so there. A code that is not plain letters
/// and digits selects English too, so a settings value can never name a file outside it.
[[nodiscard]] QString LanguageLibraryPath(const QString& programDir, const QString& languageCode);

/// One language library and its lookup function.
///
/// As with QLibrary itself, destroying this object leaves the library mapped, so a lookup
/// function handed out by `Lookup` stays valid for the rest of the process; worker threads rely
/// on that. Not thread-safe itself: load first, then share only the function.
class LanguageLibrary {
public:
    LanguageLibrary() = default;
    LanguageLibrary(const LanguageLibrary&) = delete;
    LanguageLibrary& operator=(const LanguageLibrary&) = delete;

    /// Loads the library at `path` and resolves `GetInterfaceString`. A file that cannot be
    /// loaded or lacks the export leaves this object unloaded and returns false.
    bool Load(const QString& path);

    [[nodiscard]] bool IsLoaded() const { return m_lookup != nullptr; }
    /// Null until a successful `Load`.
    [[nodiscard]] GetInterfaceStringFn Lookup() const { return m_lookup; }
    /// Why the last `Load` failed, for diagnostics.
    [[nodiscard]] QString ErrorString() const { return m_library.errorString(); }
    /// The text for `key` decoded from UTF-8, following the same rules as `translate`.
    [[nodiscard]] QString Text(const char* key) const;

private:
    QLibrary m_library;
    GetInterfaceStringFn m_lookup = nullptr;
};

/// Loads the library `LanguageLibraryPath` selects and makes `translate` use it. Meant to run
/// once at start-up, before any worker thread starts; the library then stays loaded until the
/// process ends. Returns false, leaving any earlier library in use, when loading fails.
bool LoadLanguageLibrary(const QString& programDir, const QString& languageCode);

/// Whether a language library has been loaded for `translate`.
[[nodiscard]] bool IsLanguageLibraryLoaded();

/// The interface text for `key`. Before a library is loaded, and for a key the library does
/// not know, the key itself comes back, so a missing text shows up as its key instead of as a
/// blank control. A null key gives an empty text. Safe to call from any thread.
///
/// Some texts are format strings with placeholders %1, %2, ... Fill them in one pass with the
/// multi-argument `arg` (numbers through `QString::number`), so that a feed title that itself
/// contains "%2" is not substituted again by a later `arg` call.
[[nodiscard]] QString translate(const char* key);
