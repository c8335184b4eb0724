#include "views/page_template.h"

#include "views/html_sanitizer.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>

namespace {

constexpr QLatin1StringView kMarks("%%%");
constexpr QLatin1StringView kAboutBlank("about:blank");

/// Where a placeholder stands in its template.
struct Place {
    bool inAttribute = false;
    /// The attribute holds an address and the placeholder is all of its value.
    bool wholeAddress = false;
};

/// Follows the template's tags and quotes up to each placeholder. Templates are the program's
/// own markup: attribute values that hold placeholders are double-quoted.
class TemplateReader {
public:
    explicit TemplateReader(QLatin1StringView text) : m_text(text) {}

    /// The place of a placeholder that starts at `at` and ends before `end`; `at` never goes
    /// back between calls.
    Place PlaceOf(qsizetype at, qsizetype end) {
        for (; m_read < at; ++m_read) {
            const char c = m_text[m_read].toLatin1();
            if (m_quote != 0) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (m_inTag) {
                if (c == '"' || c == '\'')
                    m_quote = c;
                else if (c == '>')
                    m_inTag = false;
            } else if (c == '<') {
                m_inTag = true;
            }
        }
        if (!m_inTag)
            return {};
        Q_ASSERT(m_quote == '"');
        Place place{true, false};
        if (m_text[at - 1].toLatin1() == '"' && end < m_text.size() &&
            m_text[end].toLatin1() == '"') {
            const QLatin1StringView before = m_text.first(at - 1);
            place.wholeAddress = before.endsWith(QLatin1StringView("href=")) ||
                                 before.endsWith(QLatin1StringView("src="));
        }
        return place;
    }

private:
    QLatin1StringView m_text;
    qsizetype m_read = 0;
    bool m_inTag = false;
    char m_quote = 0;
};

/// The value as written in its place; nothing when it is an address that may not stand in the
/// page, so that the attribute is left out.
std::optional<QString> Written(const TemplateValue& value, const Place& place) {
    switch (value.kind) {
    case TemplateValueKind::Plain:
        if (place.wholeAddress && value.value == kAboutBlank)
            return std::nullopt;
        return place.inAttribute ? EscapeHtmlAttribute(value.value) : EscapeHtmlText(value.value);
    case TemplateValueKind::FeedText:
        if (place.inAttribute) {
            const QString read = HtmlAttributeText(value.value);
            if (place.wholeAddress && !read.isEmpty() && !IsAllowedLinkAddress(read))
                return std::nullopt;
            return EscapeHtmlAttribute(read);
        }
        return EscapeHtmlText(HtmlShownText(value.value));
    case TemplateValueKind::FeedMarkup:
        Q_ASSERT(!place.inAttribute);
        return place.inAttribute ? EscapeHtmlAttribute(value.value)
                                 : SanitizeHtml(value.value, value.baseAddress);
    case TemplateValueKind::Built:
        Q_ASSERT(!place.inAttribute);
        return place.inAttribute ? EscapeHtmlAttribute(value.value) : value.value;
    }
    return QString();
}

} // namespace

QString FillTemplate(QLatin1StringView text, std::span<const TemplateValue> values) {
    QString page;
    page.reserve(text.size() + std::max<qsizetype>(text.size() / 2, 256));
    TemplateReader reader(text);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(kMarks); at >= 0; at = text.indexOf(kMarks, from)) {
        const qsizetype nameStart = at + kMarks.size();
        const qsizetype close = text.indexOf(kMarks, nameStart);
        if (close < 0)
            break;
        const QLatin1StringView name = text.sliced(nameStart, close - nameStart);
        const qsizetype end = close + kMarks.size();
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const TemplateValue& v) { return v.name == name; });
        page += text.sliced(from, at - from);
        from = end;
        if (value == values.end()) {
            page += text.sliced(at, end - at);
            continue;
        }
        if (const std::optional<QString> written = Written(*value, reader.PlaceOf(at, end))) {
            page += *written;
            continue;
        }
        // An address that may not stand: its attribute, from the blank before its name to
        // its closing quote, is left out. A link without an address goes nowhere.
        page.truncate(page.lastIndexOf(u' '));
        from = end + 1;
    }
    page += text.sliced(from);
    return page;
}
