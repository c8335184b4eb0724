#pragma once

#include <QString>

/// Where the files that come with the program live (the "lang" folder with the language
/// library and the tips, the "help" folder). Beside the program when it runs from its build or
/// unpacked folder; after an install into a prefix, the program is in "<prefix>/bin" and its
/// files are in "<prefix>/share/nimbrel". `programDir` is the folder of the program file.
/// Returns `programDir` when it holds a "lang" folder, else the installed folder when that
/// holds one, else `programDir` (whose missing library start-up then reports).
[[nodiscard]] QString ProgramFilesDir(const QString& programDir);

/// The tip page shown for tip number `number` (from 1): the help language's
/// "lang/<code>/tips/tip_<number>.html" when it exists, else the English one of that number,
/// else English tip 1, whose number is then the one shown. `path` is empty when not even
/// English tip 1 exists.
struct TipChoice {
    QString path;
    int number = 1;
};
[[nodiscard]] TipChoice ChooseTip(const QString& filesDir, const QString& helpLanguage, int number);

/// How many English tips there are, counted from 1 without gaps.
[[nodiscard]] int EnglishTipCount(const QString& filesDir);
