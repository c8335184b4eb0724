/*
 * Collects, as name and version pairs, the version text of each library the program uses. pugixml
 * alone reports only a compile-time number, which is turned into major.minor.
 */
#include "core/library_versions.h"

#include <QtGlobal>
#include <curl/curl.h>
#include <gnu/libc-version.h>
#include <pugixml.hpp>
#include <sqlite3.h>

std::vector<std::pair<QString, QString>> LibraryVersions() {
    // A null result shows as "?" instead of being read.
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    // pugixml reports its version only as a macro: major * 1000 + minor * 10 (+ patch).
    const int pugi = PUGIXML_VERSION;
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
        {QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion())},
        {QStringLiteral("libcurl"),
         curl != nullptr ? QString::fromLatin1(curl->version) : QStringLiteral("?")},
        {QStringLiteral("pugixml"),
         QStringLiteral("%1.%2").arg(pugi / 1000).arg((pugi % 1000) / 10)},
        {QStringLiteral("GNU C Library"), QString::fromLatin1(gnu_get_libc_version())},
    };
}
