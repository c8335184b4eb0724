#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

// The <link> elements of an HTML page, read without building its tree: what a page says
// about its feeds and its icons.

struct PageLink {
    QString rel;     ///< as written; test it with `HasRelToken`
    QString type;    ///< as written, parameters included
    QString title;   ///< blanks collapsed
    QString sizes;   ///< the "sizes" attribute as written
    std::string url; ///< absolute http or https address
};

/// The page's <link> elements with an http or https address, in document order, each
/// resolved against the page's address (or its first <base href>). Commented-out markup is
/// ignored. Never throws for any input.
[[nodiscard]] std::vector<PageLink> FindPageLinks(std::string_view html,
                                                  const std::string& pageUrl);

/// Whether the blank-separated `rel` list holds `token`, letter case ignored.
[[nodiscard]] bool HasRelToken(const QString& rel, QStringView token);
