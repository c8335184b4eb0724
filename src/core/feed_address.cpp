/*
 * Checks a typed or imported feed address in a fixed order and reports the first problem found.
 * Blanks around the address are trimmed, and an empty text or one with blanks inside is refused. A
 * leading "feed:" is rewritten to http, and a bare host is accepted or refused as the caller
 * chooses. Anything else must have an http or https scheme and a host that QUrl accepts in strict
 * mode. FeedAddressRefusal turns the resulting problem into an English line.
 */
#include "core/feed_address.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Runs on the trimmed text, so only characters inside the address count. Other_Format catches
// invisible characters such as zero-width joiners, which isSpace misses.
bool HasBlankOrControlInside(const QString& text) {
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

/// "feed:" is the old way pages marked a feed link for a reader; what follows it is either a
/// whole address or the rest of an http one.
QString WithoutFeedScheme(const QString& text) {
    if (!text.startsWith(QStringLiteral("feed:"), Qt::CaseInsensitive))
        return text;
    QString rest = text.mid(5);
    if (rest.startsWith(QStringLiteral("//")))
        return QStringLiteral("http:") + rest;
    if (rest.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        rest.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return rest;
    return QStringLiteral("http://") + rest;
}

} // namespace

bool IsBareHostAddress(const QString& text) {
    // Needs "localhost" or at least two dot-separated labels, each starting and ending with a
    // letter or digit. "example.org:8080/blog" matches; "example" and "-a.org" do not.
    static const QRegularExpression bareHost(QStringLiteral(
        R"(^(localhost|[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+)(:[0-9]{1,5})?([/?#].*)?$)"));
    return !text.contains(QStringLiteral("://")) && bareHost.match(text).hasMatch();
}

FeedAddress CheckFeedAddress(const QString& typed, BareHosts bareHosts) {
    FeedAddress result;
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) {
        result.problem = FeedAddressProblem::Empty;
        return result;
    }
    if (HasBlankOrControlInside(trimmed)) {
        result.problem = FeedAddressProblem::BlanksInside;
        return result;
    }
    const QString text = WithoutFeedScheme(trimmed);
    // Checked before the scheme, because the scheme pattern would read "localhost" in
    // "localhost:8080/feed", or "example.org" in "example.org:8080", as a scheme and refuse it as
    // NotWeb.
    if (IsBareHostAddress(text)) {
        if (bareHosts == BareHosts::Refused) {
            result.problem = FeedAddressProblem::NoHost;
            return result;
        }
        result.address = text.toStdString();
        return result;
    }
    // The scheme is read by hand: QUrl gives none for an address it finds malformed, and a
    // malformed "data:" address is still one to refuse by its scheme.
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch prefix = schemePrefix.match(text);
    const QString scheme = prefix.hasMatch() ? prefix.captured(1).toLower() : QString();
    if (!scheme.isEmpty() && scheme != u"http" && scheme != u"https") {
        result.problem = FeedAddressProblem::NotWeb;
        result.scheme = scheme;
        return result;
    }
    const QUrl url(text, QUrl::StrictMode);
    // An empty scheme here means a relative text such as "/blog", which the bare-host test did not
    // take.
    if (scheme.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        result.problem = FeedAddressProblem::NoHost;
        return result;
    }
    result.address = text.toStdString();
    return result;
}

bool IsImportedFileAddress(const std::string& address) {
    return QString::fromStdString(address).startsWith(QStringLiteral("file:"), Qt::CaseInsensitive);
}

QString FeedAddressRefusal(const QString& typed, const FeedAddress& checked) {
    // The typed text is quoted and cut to 200 characters, so a pasted document does not flood the
    // line.
    const QString shown = QStringLiteral("\"%1\"").arg(typed.trimmed().left(200));
    switch (checked.problem) {
    case FeedAddressProblem::None:
        return {};
    case FeedAddressProblem::Empty:
        return QStringLiteral("the address is empty");
    case FeedAddressProblem::BlanksInside:
        return QStringLiteral("the address has blanks or line breaks inside it: a web address "
                              "has none");
    case FeedAddressProblem::NotWeb:
        return shown + QStringLiteral(" uses %1:, not http or https: only web feeds can be "
                                      "subscribed to")
                           .arg(checked.scheme);
    case FeedAddressProblem::NoHost:
        return shown + QStringLiteral(" is not a whole web address: it needs http:// or "
                                      "https:// and a host name");
    }
    // Reached only for a problem value that none of the cases names.
    return {};
}
