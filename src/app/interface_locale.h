#pragma once

#include "core/settings.h"

#include <QString>

/// On a first start, the desktop's language when a library for it ships in `filesDir`, for
/// the interface and, when it has tips of its own, for the help. A profile that already names
/// a language other than English keeps it.
void ChooseFirstStartLanguage(ProgramSettings& settings, const QString& filesDir);

/// Makes the rest of the process follow interface language `code`: dates and numbers take its
/// locale (the desktop's own when it speaks the language), and Qt's own texts (standard
/// buttons, file choosers, edit menus) its shipped translation when one is installed. Main
/// thread, once, after the language library is loaded and before any window shows a date.
void ApplyInterfaceLocale(const QString& code);
