/*
 * Resolves a possibly relative address against a base with QUrl, falling back to the address as
 * given whenever either part does not parse as needed.
 */
#include "core/web_address.h"

#include <QString>
#include <QUrl>

namespace {

std::string_view TrimmedBlanks(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

QUrl UrlOf(std::string_view text) {
    return QUrl(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace

std::string ResolveAddress(std::string_view base, std::string_view address) {
    const std::string_view trimmedBase = TrimmedBlanks(base);
    // Every fallback returns the address as given, blanks included.
    if (trimmedBase.empty())
        return std::string(address);
    const QUrl reference = UrlOf(TrimmedBlanks(address));
    if (!reference.isValid() || !reference.isRelative())
        return std::string(address);
    const QUrl baseUrl = UrlOf(trimmedBase);
    if (!baseUrl.isValid() || baseUrl.isRelative())
        return std::string(address);
    return baseUrl.resolved(reference).toString(QUrl::FullyEncoded).toStdString();
}
