#pragma once

#include "views/page_downloads.h"

#include <QString>
#include <QStringView>

/// Rewrites a piece of HTML from a feed so that it only holds markup that shows content:
/// the text parsed as the body of an HTML5 document (the same way the browser would parse
/// it) and written out again by the HTML serialisation algorithm, keeping only an allow-list
/// of elements and attributes.
///
/// - Text, formatting, links, lists, tables, images, audio and video, figures, quotes and
///   preformatted text stay, with their ordinary attributes; text is written escaped, every
///   attribute double-quoted, every element closed. An element stays only when its exact
///   name is on the list ("<p\v>" is an unknown element, not a paragraph), and a table part
///   only inside its table.
/// - Removed with everything inside them: script, style, iframe and frame (srcdoc included),
///   object, embed, form controls, meta, base, link, title, template, svg and math, canvas,
///   noscript, and the elements whose content the parser reads as raw text (plaintext, xmp,
///   noembed, noframes, textarea).
/// - Removed, their content kept: form, unknown elements and every other element not listed.
/// - Removed attributes: every `on*` handler and any attribute not listed; addresses whose
///   scheme is not http, https, ftp or mailto (relative addresses, the program's own
///   add-to-links address and pictures given as "data:image/..." stay); style declarations
///   outside `FilteredStyleAttribute`'s allow-list.
/// - Comments and document-type declarations are dropped.
/// - Markup nested too deep to parse in time shows as its text.
///
/// The result sanitizes to itself (`SanitizeHtml(SanitizeHtml(x)) == SanitizeHtml(x)`), so a
/// browser reading it builds the tree that was judged. It is self-contained: every element it
/// opens it closes, so it can stand in a page next to other content without touching it.
/// With `baseAddress` (the address of the feed the markup came from), relative addresses of
/// kept attributes are resolved against it, so they lead where the feed meant.
/// Reentrant; runs without a screen.
[[nodiscard]] QString SanitizeHtml(QStringView html, QStringView baseAddress = {});

/// The text a piece of feed markup shows, as plain text: tags and comments left out, with the
/// content of elements `SanitizeHtml` removes whole, and character references decoded.
[[nodiscard]] QString HtmlShownText(QStringView html);

/// `value` as a browser reads it between the double quotes of an attribute: character
/// references decoded. A quote in it is taken as a quote, not as the end of the value.
[[nodiscard]] QString HtmlAttributeText(QStringView value);

/// Whether a link address may stay in a page: the rule `SanitizeHtml` applies to the `href`
/// of a link in feed markup.
[[nodiscard]] bool IsAllowedLinkAddress(QStringView address);

/// `text` written as HTML text (`&`, `<`, `>` and no-break spaces as references), and as a
/// double-quoted attribute value (quotes too).
[[nodiscard]] QString EscapeHtmlText(QStringView text);
[[nodiscard]] QString EscapeHtmlAttribute(QStringView text);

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
