#pragma once

#include "views/page_downloads.h"

#include <QString>
#include <QStringView>

/// Rewrites a piece of HTML from a feed so that it only holds markup that shows content:
/// the text parsed as the body of an HTML5 document (the same way the browser would parse
/// it) and written out again keeping only an allow-list of elements and attributes.
///
/// - Text, formatting, links, lists, tables, images, audio and video, figures, quotes and
///   preformatted text stay, with their ordinary attributes; text is written escaped and
///   every attribute double-quoted, so the result means the same to any parser.
/// - Removed with everything inside them: script, iframe and frame (srcdoc included),
///   object, embed, form controls, meta, base, link, title, template, svg and math, canvas,
///   noscript, and style elements that fetch something (`@import`, `@font-face`, `url(`) or
///   position content over the page.
/// - Removed, their content kept: form, unknown elements and every other element not listed.
/// - Removed attributes: every `on*` handler and any attribute not listed; addresses whose
///   scheme is not http, https, ftp or mailto (relative addresses, the program's own
///   add-to-links address and pictures given as "data:image/..." stay); style declarations that
///   position content (`position: fixed`, `absolute`, `sticky`) or bind behaviour.
///   A style that hides its text behind CSS escapes or comments is dropped whole.
///
/// Comments and document-type declarations are dropped. With `baseAddress` (the address of
/// the feed the markup came from), relative addresses of kept attributes are resolved against
/// it, so they lead where the feed meant. Reentrant; runs without a screen.
[[nodiscard]] QString SanitizeHtml(QStringView html, QStringView baseAddress = {});

/// The policy every generated page carries as a second layer behind `SanitizeHtml`: no
/// scripts, frames, objects, fonts, remote style sheets, form targets or base address;
/// inline styles allowed; pictures (`img-src`) and audio/video (`media-src`) only from
/// the web and only as `options` allow.
[[nodiscard]] QString ContentSecurityPolicy(const PageDownloadOptions& options);

/// `page` with a `<meta http-equiv="Content-Security-Policy">` of `ContentSecurityPolicy`
/// as the first element of its head: inserted right after a leading document type, so it
/// governs everything that follows.
[[nodiscard]] QString WithContentSecurityPolicy(const QString& page,
                                                const PageDownloadOptions& options);
