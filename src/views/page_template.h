#pragma once

#include <QLatin1StringView>
#include <QString>

#include <span>

/// What a value put into a page template is, and so how it is written where it stands.
enum class TemplateValueKind {
    /// The program's own text (a date, "Not available", an id): escaped for its place, as
    /// text or as an attribute value. "about:blank" as an attribute's whole address leaves the
    /// attribute out: a link to nowhere that cannot blank the page.
    Plain,
    /// A stored feed text (a title, an author, an address), read as a browser would read it in
    /// that place: between elements its shown text (`HtmlShownText`), in an attribute its
    /// attribute reading (`HtmlAttributeText`), then escaped for its place. An address that
    /// is an attribute's whole value and fails the link rule (`IsAllowedLinkAddress`) leaves
    /// the attribute out, as the sanitizer does with such links in feed markup.
    FeedText,
    /// Feed markup: sanitized on its own (`SanitizeHtml`) and put in as markup. Only between
    /// elements.
    FeedMarkup,
    /// Markup the program built by these same rules (a newspaper's items): put in as it is.
    /// Only between elements.
    Built,
};

struct TemplateValue {
    /// The placeholder's name without its percent signs ("ITEM_TITLE").
    QLatin1StringView name;
    QString value;
    TemplateValueKind kind = TemplateValueKind::Plain;
    /// For feed markup: the address of its feed, which its relative addresses resolve against.
    QString baseAddress = {};
};

/// `text` with every placeholder ("%%%NAME%%%") that `values` names replaced by its value, in
/// one pass over the template: a value is never read for placeholders again, so the page grows
/// by the values' own sizes whatever they hold. Whether a placeholder stands between elements
/// or inside a double-quoted attribute value is read from the template around it. Placeholders
/// without a value stay as they are.
[[nodiscard]] QString FillTemplate(QLatin1StringView text, std::span<const TemplateValue> values);
