#include "views/html_sanitizer.h"

#include "core/web_address.h"
#include "views/css_style_filter.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// What becomes of an element.
enum class Treatment {
    Keep,   ///< written out with its allowed attributes
    Unwrap, ///< left out, its content written in its place
    Drop,   ///< left out with everything inside it
};

// Elements that only show content. Everything else is unwrapped unless listed in kDropped.
constexpr std::string_view kKept[] = {
    "a",       "abbr",  "acronym",  "address",    "article", "aside",   "audio",  "b",
    "bdi",     "bdo",   "big",      "blockquote", "br",      "caption", "center", "cite",
    "code",    "col",   "colgroup", "dd",         "del",     "details", "dfn",    "div",
    "dl",      "dt",    "em",       "figcaption", "figure",  "font",    "footer", "h1",
    "h2",      "h3",    "h4",       "h5",         "h6",      "header",  "hr",     "i",
    "img",     "ins",   "kbd",      "li",         "main",    "mark",    "ol",     "p",
    "picture", "pre",   "q",        "rp",         "rt",      "ruby",    "s",      "samp",
    "section", "small", "source",   "span",       "strike",  "strong",  "sub",    "summary",
    "sup",     "table", "tbody",    "td",         "tfoot",   "th",      "thead",  "time",
    "tr",      "track", "tt",       "u",          "ul",      "var",     "video",  "wbr",
};

// Removed with their content: active content, frames, form controls, document-level
// elements, foreign content (svg and math have their own ways to fetch and to run), elements
// whose content is not shown or is read differently by a browser without scripts, those whose
// content the parser reads as raw text (an unclosed one swallows everything after it), and
// style elements: a rule in one item would restyle the whole page.
constexpr std::string_view kDropped[] = {
    "applet", "base",     "button",    "canvas",   "datalist", "dialog",   "embed",
    "frame",  "frameset", "iframe",    "input",    "keygen",   "link",     "math",
    "meta",   "noembed",  "noframes",  "noscript", "object",   "optgroup", "option",
    "output", "param",    "plaintext", "portal",   "script",   "select",   "style",
    "svg",    "template", "textarea",  "title",    "xmp",
};

constexpr std::string_view kVoidElements[] = {"area",  "base",   "br",    "col",  "embed",
                                              "hr",    "img",    "input", "link", "meta",
                                              "param", "source", "track", "wbr"};

// Attributes any kept element may carry.
constexpr std::string_view kGlobalAttributes[] = {
    "abbr",   "align",   "alt",   "bgcolor", "border",  "cellpadding", "cellspacing", "class",
    "color",  "colspan", "dir",   "face",    "headers", "height",      "id",          "lang",
    "nowrap", "rowspan", "scope", "size",    "style",   "title",       "valign",      "width",
};

struct ElementAttribute {
    std::string_view element;
    std::string_view attribute;
};

// Attributes kept only on the elements they belong to.
constexpr ElementAttribute kElementAttributes[] = {
    {"a", "href"},         {"a", "name"},         {"img", "src"},         {"img", "srcset"},
    {"img", "sizes"},      {"img", "hspace"},     {"img", "vspace"},      {"audio", "src"},
    {"audio", "controls"}, {"audio", "loop"},     {"audio", "autoplay"},  {"audio", "preload"},
    {"video", "src"},      {"video", "controls"}, {"video", "loop"},      {"video", "poster"},
    {"video", "preload"},  {"video", "muted"},    {"source", "src"},      {"source", "srcset"},
    {"source", "type"},    {"source", "media"},   {"track", "src"},       {"track", "kind"},
    {"track", "srclang"},  {"track", "label"},    {"blockquote", "cite"}, {"q", "cite"},
    {"del", "cite"},       {"ins", "cite"},       {"ol", "start"},        {"ol", "type"},
    {"ol", "reversed"},    {"ul", "type"},        {"li", "value"},        {"col", "span"},
    {"colgroup", "span"},  {"time", "datetime"},  {"details", "open"},
};

template <std::size_t N> bool Contains(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

/// The element's name exactly as the parser read it, in lower case. For elements the parser
/// knows that is its own name; for others the name is read from the source up to the
/// characters that end a tag name in HTML, so "<p\v>" is the unknown element "p\v", not "p".
std::string ElementName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    std::string_view original(element.original_tag.data, element.original_tag.length);
    if (original.size() < 2 || original.front() != '<')
        return {};
    original.remove_prefix(1);
    return Lower(original.substr(0, original.find_first_of("\t\n\f\r />")));
}

Treatment TreatmentOf(const GumboNode& node, std::string_view name) {
    // Foreign content keeps its own namespace also for names HTML knows (svg's "a", "style").
    if (node.type == GUMBO_NODE_TEMPLATE || node.v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return Treatment::Drop;
    if (Contains(kDropped, name))
        return Treatment::Drop;
    if (Contains(kKept, name))
        return Treatment::Keep;
    return Treatment::Unwrap;
}

bool IsAllowedAttribute(std::string_view element, std::string_view attribute) {
    if (Contains(kGlobalAttributes, attribute))
        return true;
    return std::any_of(std::begin(kElementAttributes), std::end(kElementAttributes),
                       [&](const ElementAttribute& entry) {
                           return entry.element == element && entry.attribute == attribute;
                       });
}

bool IsAddressAttribute(std::string_view attribute) {
    return attribute == "href" || attribute == "src" || attribute == "poster" ||
           attribute == "cite";
}

/// Whether an address may stay in the page. Browsers skip blanks and control characters
/// around and inside a scheme ("java\tscript:"), so they are skipped here too before the
/// scheme is read.
bool IsAllowedAddress(std::string_view element, std::string_view attribute,
                      std::string_view value) {
    std::string compact;
    compact.reserve(value.size());
    for (const char c : value) {
        if (static_cast<unsigned char>(c) > 0x20)
            compact += c;
    }
    const std::size_t colon = compact.find(':');
    const std::size_t boundary = compact.find_first_of("/?#");
    if (colon == std::string::npos || (boundary != std::string::npos && boundary < colon))
        return true; // relative: it resolves against the page's own address
    const std::string scheme = Lower(std::string_view(compact).substr(0, colon));
    if (scheme == "http" || scheme == "https" || scheme == "ftp")
        return true;
    if (attribute == "href" && element == "a") {
        if (scheme == "mailto")
            return true;
        // The program's own add-to-links address; which ids it may name is decided on click.
        return Lower(compact).starts_with("nimbrel://nimbrel/links_to_open?");
    }
    // A picture given inline makes no request. Scalable vector pictures shown through img
    // run no scripts.
    return element == "img" && attribute == "src" && Lower(compact).starts_with("data:image/");
}

bool IsAllowedSrcset(std::string_view value) {
    // Candidates are separated by commas; each starts with its address.
    std::size_t from = 0;
    while (from <= value.size()) {
        std::size_t comma = value.find(',', from);
        if (comma == std::string_view::npos)
            comma = value.size();
        std::string_view candidate = value.substr(from, comma - from);
        while (!candidate.empty() && static_cast<unsigned char>(candidate.front()) <= 0x20)
            candidate.remove_prefix(1);
        const std::size_t end = candidate.find_first_of(" \t\n\r\f");
        if (!IsAllowedAddress("source", "srcset", candidate.substr(0, end)))
            return false;
        from = comma + 1;
    }
    return true;
}

/// Appends `text` escaped as the HTML serialisation algorithm escapes text (`attribute`
/// false) or a double-quoted attribute value; angle brackets are escaped in both.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"' && attribute) {
            out += "&quot;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += "&nbsp;"; // U+00A0
            ++i;
        } else {
            out += c;
        }
    }
}

/// Writes the start tag of a kept element with its allowed attributes; relative addresses
/// are resolved against `base` when there is one.
void AppendStartTag(std::string& out, const std::string& name, const GumboElement& element,
                    std::string_view base) {
    out += '<';
    out += name;
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        if (attribute->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE)
            continue;
        const std::string attributeName = Lower(attribute->name);
        if (attributeName.starts_with("on") || !IsAllowedAttribute(name, attributeName))
            continue;
        std::string value = attribute->value;
        if (IsAddressAttribute(attributeName) && !base.empty())
            value = ResolveAddress(base, value);
        if (IsAddressAttribute(attributeName) && !IsAllowedAddress(name, attributeName, value))
            continue;
        if (attributeName == "srcset" && !IsAllowedSrcset(value))
            continue;
        if (attributeName == "style") {
            value = FilteredStyleAttribute(value);
            if (value.empty())
                continue;
        }
        out += ' ';
        out += attributeName;
        out += "=\"";
        AppendEscaped(out, value, true);
        out += '"';
    }
    out += '>';
}

/// Whether a table part sits where the parser puts one. Anywhere else a browser drops it or
/// builds the table around it differently, so it is unwrapped.
bool FitsTableContext(std::string_view name, std::string_view parent) {
    if (name == "caption" || name == "colgroup" || name == "thead" || name == "tbody" ||
        name == "tfoot")
        return parent == "table";
    if (name == "col")
        return parent == "colgroup";
    if (name == "tr")
        return parent == "thead" || parent == "tbody" || parent == "tfoot";
    if (name == "td" || name == "th")
        return parent == "tr";
    return true;
}

/// Elements after whose start tag the parser drops one line break.
bool DropsLeadingNewline(std::string_view name) {
    return name == "pre" || name == "listing" || name == "textarea";
}

/// Writes the kept part of `root`'s children by the HTML serialisation algorithm: every kept
/// element with its end tag (void elements without), text and attributes escaped, a line
/// break doubled where the parser would eat the first one. The tree is walked with a stack of
/// its own: feed text may nest elements far deeper than a call stack could follow.
void Serialize(const GumboNode& root, std::string& out, std::string_view base) {
    struct Frame {
        const GumboNode* node;
        unsigned int next = 0;
        /// The name of the nearest kept element around the children: this one's when kept.
        std::string keptName;
        bool kept = false;
        /// Where the element's content starts in `out`.
        std::size_t contentStart = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({&root, 0, {}, false, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboVector& children = frame.node->v.element.children;
        if (frame.next >= children.length) {
            if (frame.kept) {
                if (DropsLeadingNewline(frame.keptName) && out.size() > frame.contentStart &&
                    out[frame.contentStart] == '\n')
                    out.insert(frame.contentStart, 1, '\n');
                out += "</" + frame.keptName + ">";
            }
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            AppendEscaped(out, child->v.text.text, false);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const std::string name = ElementName(child->v.element);
            Treatment treatment = TreatmentOf(*child, name);
            if (treatment == Treatment::Keep && !FitsTableContext(name, frame.keptName))
                treatment = Treatment::Unwrap;
            if (treatment == Treatment::Drop)
                break;
            if (treatment == Treatment::Unwrap) {
                stack.push_back({child, 0, frame.keptName, false, 0});
                break;
            }
            AppendStartTag(out, name, child->v.element, base);
            if (Contains(kVoidElements, name))
                break;
            stack.push_back({child, 0, name, true, out.size()});
            break;
        }
        case GUMBO_NODE_COMMENT:
        case GUMBO_NODE_DOCUMENT:
            break;
        }
    }
}

// The parser's time grows with the square of the nesting depth (20,000 nested elements take
// seconds); this depth still parses in a small fraction of a second.
constexpr int kMaxNesting = 4096;

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// An upper estimate of how deep the parser would nest `html`: start tags minus end tags,
/// leaving out void elements and those a later sibling closes by itself (p, li, td, ...).
bool NestsTooDeep(std::string_view html) {
    static constexpr std::string_view kSelfClosing[] = {
        "area", "base",  "br",     "col",    "embed",    "hr",    "img",   "input", "link",
        "meta", "param", "source", "track",  "wbr",      "p",     "li",    "dt",    "dd",
        "tr",   "td",    "th",     "option", "optgroup", "tbody", "thead", "tfoot", "colgroup",
        "rb",   "rt",    "rp",     "html",   "head",     "body"};
    int depth = 0;
    for (std::size_t at = html.find('<'); at != std::string_view::npos;
         at = html.find('<', at + 1)) {
        const bool closing = at + 1 < html.size() && html[at + 1] == '/';
        const std::size_t nameStart = at + (closing ? 2 : 1);
        if (nameStart >= html.size() || !IsNameStart(html[nameStart]))
            continue;
        std::size_t nameEnd = nameStart;
        while (nameEnd < html.size() &&
               (std::isalnum(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '-'))
            ++nameEnd;
        const std::string name = Lower(html.substr(nameStart, nameEnd - nameStart));
        if (Contains(kSelfClosing, name))
            continue;
        if (closing) {
            depth = std::max(depth - 1, 0);
        } else if (++depth > kMaxNesting) {
            return true;
        }
    }
    return false;
}

/// The text of markup too deep to parse: tags left out, the rest escaped. Character
/// references stay as written and show as the browser decodes them.
std::string TextWithoutTags(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    for (std::size_t at = 0; at < html.size(); ++at) {
        const char c = html[at];
        if (c == '<' && at + 1 < html.size() &&
            (IsNameStart(html[at + 1]) || html[at + 1] == '/' || html[at + 1] == '!' ||
             html[at + 1] == '?')) {
            const std::size_t end = html.find('>', at);
            if (end == std::string_view::npos)
                break;
            at = end;
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};
using ParsedHtml = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

/// `html` parsed as the content of a body element, as the pages put it.
ParsedHtml ParseBodyContent(std::string_view html) {
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Errors are only collected for reporting, which nobody reads here.
    options.max_errors = 0;
    return ParsedHtml(gumbo_parse_with_options(&options, html.data(), html.size()));
}

std::string SanitizeOnce(std::string_view html, std::string_view base) {
    const ParsedHtml parsed = ParseBodyContent(html);
    if (!parsed || parsed->root == nullptr)
        return {};
    std::string out;
    out.reserve(html.size() + html.size() / 8);
    Serialize(*parsed->root, out, base);
    return out;
}

/// Plain text: nothing in it nests, so it parses in one pass and sanitizes to itself.
std::string SanitizedText(std::string_view html) {
    return SanitizeOnce(TextWithoutTags(html), {});
}

// Rounds after the first before a tree that keeps changing is given up for its text.
constexpr int kMaxRounds = 3;

/// The sanitized form of `html`, which sanitizes to itself: that is what guarantees that the
/// browser builds the tree that was judged, whatever the parser does with markup after
/// elements were left out around it (a paragraph brought next to another, a link next to a
/// link). Sanitized again until nothing changes; text only when that does not settle.
std::string Sanitized(std::string_view html, std::string_view base) {
    if (NestsTooDeep(html))
        return SanitizedText(html);
    std::string out = SanitizeOnce(html, base);
    for (int round = 0; round < kMaxRounds; ++round) {
        std::string again = SanitizeOnce(out, base);
        if (again == out)
            return NestsTooDeep(out) ? SanitizedText(out) : out;
        out = std::move(again);
    }
    return SanitizedText(out);
}

/// Appends the text of `root`'s children that a page would show: elements the sanitizer
/// removes with their content are left out with it.
void AppendShownText(const GumboNode& root, std::string& out) {
    std::vector<const GumboNode*> pending{&root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            out += node->v.text.text;
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (node != &root && TreatmentOf(*node, ElementName(node->v.element)) == Treatment::Drop)
            continue;
        const GumboVector& children = node->v.element.children;
        for (unsigned int i = children.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString SanitizeHtml(QStringView html, QStringView baseAddress) {
    if (html.isEmpty())
        return {};
    const QByteArray utf8 = html.toUtf8();
    const QByteArray base = baseAddress.toUtf8();
    return FromUtf8(
        Sanitized(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                  std::string_view(base.constData(), static_cast<std::size_t>(base.size()))));
}

QString HtmlShownText(QStringView html) {
    if (html.isEmpty())
        return {};
    const QByteArray utf8 = html.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // Too deep to parse in time: the characters between the tags, references decoded.
    const ParsedHtml parsed = ParseBodyContent(NestsTooDeep(text) ? TextWithoutTags(text) : text);
    if (!parsed || parsed->root == nullptr)
        return {};
    std::string shown;
    AppendShownText(*parsed->root, shown);
    return FromUtf8(shown);
}

QString HtmlAttributeText(QStringView value) {
    if (value.isEmpty())
        return {};
    // Written as the value of a quoted attribute, with the one character that would end it
    // written as a reference; the parser then decodes it as a browser does.
    QString markup = QStringLiteral("<a title=\"");
    markup += value.toString().replace(u'"', QStringLiteral("&quot;"));
    markup += QStringLiteral("\">");
    const QByteArray utf8 = markup.toUtf8();
    const ParsedHtml parsed =
        ParseBodyContent(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!parsed || parsed->root == nullptr || parsed->root->v.element.children.length == 0)
        return {};
    const auto* element = static_cast<const GumboNode*>(parsed->root->v.element.children.data[0]);
    if (element->type != GUMBO_NODE_ELEMENT)
        return {};
    const GumboAttribute* title = gumbo_get_attribute(&element->v.element.attributes, "title");
    return title == nullptr ? QString() : QString::fromUtf8(title->value);
}

bool IsAllowedLinkAddress(QStringView address) {
    const QByteArray utf8 = address.toUtf8();
    return IsAllowedAddress(
        "a", "href", std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString EscapeHtmlText(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(static_cast<std::size_t>(utf8.size()));
    AppendEscaped(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                  false);
    return FromUtf8(out);
}

QString EscapeHtmlAttribute(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(static_cast<std::size_t>(utf8.size()));
    AppendEscaped(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                  true);
    return FromUtf8(out);
}

QString ContentSecurityPolicy(const PageDownloadOptions& options) {
    QString policy = QStringLiteral(
        "default-src 'none'; script-src 'none'; object-src 'none'; frame-src 'none'; "
        "child-src 'none'; worker-src 'none'; font-src 'none'; connect-src 'none'; "
        "manifest-src 'none'; style-src 'unsafe-inline'; form-action 'none'; base-uri 'none'; ");
    policy += options.images ? QStringLiteral("img-src http: https: data:; ")
                             : QStringLiteral("img-src 'none'; ");
    policy += options.videos || options.sounds ? QStringLiteral("media-src http: https:")
                                               : QStringLiteral("media-src 'none'");
    return policy;
}

QString WithContentSecurityPolicy(const QString& page, const PageDownloadOptions& options) {
    const QString meta = QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
                         ContentSecurityPolicy(options) + QStringLiteral("\">");
    // Placed after the document type, html and head tags that open the page. A page that
    // opens otherwise gets the meta element first: the parser then opens the head for it.
    qsizetype at = 0;
    const auto skip = [&](QLatin1StringView opening, bool toClose) {
        qsizetype from = at;
        while (from < page.size() && page.at(from).isSpace())
            ++from;
        if (!QStringView(page).sliced(from).startsWith(opening, Qt::CaseInsensitive))
            return;
        if (!toClose) {
            at = from + opening.size();
            return;
        }
        const qsizetype end = page.indexOf(u'>', from);
        if (end >= 0)
            at = end + 1;
    };
    skip(QLatin1StringView("<!doctype"), true);
    skip(QLatin1StringView("<html>"), false);
    skip(QLatin1StringView("<head>"), false);
    QString result = page;
    result.insert(at, meta);
    return result;
}
