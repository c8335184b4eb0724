#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

/// Gives each text of one menu (or of the menu bar) a keyboard mnemonic, so every entry can be
/// reached with Alt+letter or its letter while the menu is open. A text that already carries
/// one ("&File") keeps it and its letter is taken first; the others get, in order, the first
/// free letter that starts a word, else the first free letter or digit anywhere in the text.
/// Letters compare without case; ideographs and kana never serve, since they are typed through
/// an input method. A text with no typeable letter at all (Chinese) gets the first free Latin
/// letter in brackets after it ("文件(&F)"); one whose letters are all taken is left as it is.
/// A literal "&" is doubled so it is not read as a mnemonic. Empty texts stay empty.
/// `reserved` (lower case) are never derived: the menu bar passes the letters of the window's
/// Alt+letter shortcuts, which a heading's mnemonic would otherwise make ambiguous.
[[nodiscard]] QStringList WithMnemonics(const QStringList& texts, const QSet<QChar>& reserved = {});

/// The character a text's mnemonic marks, lower-cased, or a null QChar when it has none.
[[nodiscard]] QChar MnemonicOf(const QString& text);
