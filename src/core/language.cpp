#include "core/language.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace {

// The one piece of process-wide language state: the lookup of the loaded library. Published
// once at start-up and read by the main thread and the parse worker, hence atomic.
std::atomic<GetInterfaceStringFn> g_lookup{nullptr};

QString TextFrom(GetInterfaceStringFn lookup, const char* key) {
    if (key == nullptr) {
        return {};
    }
    const char* text = lookup != nullptr ? lookup(key) : nullptr;
    // Keys are ASCII, so the key doubles as a readable stand-in for a missing text.
    return text != nullptr ? QString::fromUtf8(text) : QString::fromLatin1(key);
}

bool IsPlainLanguageCode(const QString& code) {
    if (code.isEmpty()) {
        return false;
    }
    for (const QChar c : code) {
        if (c.unicode() >= 128 || !c.isLetterOrNumber()) {
            return false;
        }
    }
    return true;
}

} // namespace

QString LanguageLibraryDir(const QString& programDir) {
    const QString beside = programDir + QStringLiteral("/lang/");
    if (QFileInfo::exists(beside + QStringLiteral("langenu.so")))
        return beside;
    // Installed, the files are in <prefix>/share/nimbrel and the libraries, being compiled
    // code, in the private library folder <prefix>/lib/nimbrel.
    if (QDir(programDir).dirName() == u"nimbrel") {
        const QString installed =
            QDir::cleanPath(programDir + QStringLiteral("/../../lib/nimbrel/lang")) + u'/';
        if (QFileInfo::exists(installed + QStringLiteral("langenu.so")))
            return installed;
    }
    return beside;
}

QString LanguageLibraryPath(const QString& programDir, const QString& languageCode) {
    const QString langDir = LanguageLibraryDir(programDir);
    if (IsPlainLanguageCode(languageCode)) {
        const QString chosen =
            langDir + QStringLiteral("lang") + languageCode.toLower() + QStringLiteral(".so");
        if (QFileInfo::exists(chosen)) {
            return chosen;
        }
    }
    return langDir + QStringLiteral("langenu.so");
}

bool LanguageLibrary::Load(const QString& path) {
    m_lookup = nullptr;
    m_library.setFileName(path);
    if (!m_library.load()) {
        return false;
    }
    const auto lookup =
        reinterpret_cast<GetInterfaceStringFn>(m_library.resolve("GetInterfaceString"));
    if (lookup == nullptr) {
        // Not a language library; do not keep it mapped.
        m_library.unload();
        return false;
    }
    m_lookup = lookup;
    return true;
}

QString LanguageLibrary::Text(const char* key) const {
    return TextFrom(m_lookup, key);
}

bool LoadLanguageLibrary(const QString& programDir, const QString& languageCode) {
    LanguageLibrary library;
    if (!library.Load(LanguageLibraryPath(programDir, languageCode))) {
        return false;
    }
    // The library outlives `library` (QLibrary does not unload on destruction), so the
    // published function stays callable for the rest of the process.
    g_lookup.store(library.Lookup(), std::memory_order_release);
    return true;
}

bool IsLanguageLibraryLoaded() {
    return g_lookup.load(std::memory_order_acquire) != nullptr;
}

QString translate(const char* key) {
    return TextFrom(g_lookup.load(std::memory_order_acquire), key);
}
