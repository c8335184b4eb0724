#pragma once

#include <QString>

class QWidget;

// Texts from feeds, files and servers reach tips and message boxes, which Qt reads as rich
// text whenever they look like markup: a feed title could then show pictures from local files
// or links. These helpers make such texts show as the characters they are.

/// `text` as a tool tip shows it literally: a text that would be read as markup is written as
/// an escaped paragraph with its line breaks kept; any other text is returned as it is.
[[nodiscard]] QString PlainToolTip(const QString& text);

/// Shows a failure message box (critical, OK) whose text is shown as plain text.
void ShowFailure(QWidget* parent, const QString& text);
