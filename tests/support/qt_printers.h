#pragma once

#include <QString>
#include <QUrl>

#include <ostream>

// GoogleTest finds these by argument-dependent lookup, so failures show Qt texts and addresses
// as text instead of as object bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << "QUrl(\"" << url.toString().toStdString() << "\")";
}
