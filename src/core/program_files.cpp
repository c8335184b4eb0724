/*
 * Finds the program's own files and picks tip pages from them by probing the disk. ProgramFilesDir
 * picks the folder. ChooseTip falls back from the help language to English, then to English tip 1.
 * EnglishTipCount counts the English tips. All of them build their paths through TipPath.
 */
#include "core/program_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString TipPath(const QString& filesDir, const QString& languageFolder, int number) {
    return QDir::cleanPath(filesDir + QStringLiteral("/lang/") + languageFolder +
                           QStringLiteral("/tips/tip_%1.html").arg(number));
}

/// A language code names a folder: only plain letters and digits may do so.
QString LanguageFolder(const QString& code) {
    // \A and \z anchor the whole text, so "../x" or an empty code gives "enu".
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9]+\\z"));
    return plain.match(code).hasMatch() ? code.toLower() : QStringLiteral("enu");
}

} // namespace

QString ProgramFilesDir(const QString& programDir) {
    if (QFileInfo(programDir + QStringLiteral("/lang")).isDir())
        return programDir;
    const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/nimbrel"));
    if (QFileInfo(installed + QStringLiteral("/lang")).isDir())
        return installed;
    return programDir;
}

TipChoice ChooseTip(const QString& filesDir, const QString& helpLanguage, int number) {
    // A zero or negative number goes straight to English tip 1.
    if (number >= 1) {
        const QString own = TipPath(filesDir, LanguageFolder(helpLanguage), number);
        if (QFileInfo(own).isFile())
            return {own, number};
        const QString english = TipPath(filesDir, QStringLiteral("enu"), number);
        if (QFileInfo(english).isFile())
            return {english, number};
    }
    const QString first = TipPath(filesDir, QStringLiteral("enu"), 1);
    return {QFileInfo(first).isFile() ? first : QString(), 1};
}

int EnglishTipCount(const QString& filesDir) {
    int count = 0;
    // Stops at the first gap: with tips 1, 2 and 4 present, the count is 2.
    while (QFileInfo(TipPath(filesDir, QStringLiteral("enu"), count + 1)).isFile())
        ++count;
    return count;
}
