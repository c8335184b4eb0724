#include "views/html_sanitizer.h"

#include "core/web_address.h"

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
    "section", "small", "source",   "span",       "strike",  "strong",  "style",  "sub",
    "summary", "sup",   "table",    "tbody",      "td",      "tfoot",   "th",     "thead",
    "time",    "tr",    "track",    "tt",         "u",       "ul",      "var",    "video",
    "wbr",
};

// Removed with their content: active content, frames, form controls, document-level
// elements, foreign content (svg and math have their own ways to fetch and to run), and
// elements whose content is not shown or is read differently by a browser without scripts.
constexpr std::string_view kDropped[] = {
    "applet",   "base",     "button", "canvas",   "datalist", "dialog",   "embed", "frame",
    "frameset", "iframe",   "input",  "keygen",   "link",     "math",     "meta",  "noembed",
    "noframes", "noscript", "object", "optgroup", "option",   "output",   "param", "plaintext",
    "portal",   "script",   "select", "svg",      "template", "textarea", "title", "xmp",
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

/// The element's name in lower case; for elements the parser does not know, the name as
/// written.
std::string TagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return Lower(std::string_view(original.data, original.length));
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

/// Style text is judged after lower-casing; escapes and comments could hide a word from
/// that check while the browser still reads it, so a style using either is refused whole.
bool IsObscuredStyle(std::string_view css) {
    return css.find('\\') != std::string_view::npos || css.find("/*") != std::string_view::npos;
}

bool PositionsOverPage(std::string_view property, std::string_view value) {
    if (property != "position")
        return false;
    return value.find("fixed") != std::string_view::npos ||
           value.find("absolute") != std::string_view::npos ||
           value.find("sticky") != std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

/// The declarations of a style attribute that neither position content over the page nor
/// bind behaviour; empty when nothing is left. Pictures named in a style are requests like
/// any other picture, so the download rule decides about them.
std::string FilteredStyleAttribute(std::string_view style) {
    const std::string lower = Lower(style);
    if (IsObscuredStyle(lower) || lower.find("expression(") != std::string::npos ||
        lower.find('<') != std::string::npos)
        return {};
    std::string kept;
    bool dropped = false;
    std::size_t from = 0;
    while (from < lower.size()) {
        std::size_t end = lower.find(';', from);
        if (end == std::string::npos)
            end = lower.size();
        const std::string_view declaration = std::string_view(lower).substr(from, end - from);
        const std::size_t colon = declaration.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view property = Trimmed(declaration.substr(0, colon));
            const std::string_view value = declaration.substr(colon + 1);
            const bool binds = property == "behavior" || property == "-moz-binding";
            if (!binds && !PositionsOverPage(property, value)) {
                if (!kept.empty())
                    kept += "; ";
                kept += Trimmed(style.substr(from, end - from));
            } else {
                dropped = true;
            }
        }
        from = end + 1;
    }
    // An untouched style stays exactly as written.
    return dropped ? kept : std::string(style);
}

/// A style element stays only when it fetches nothing and positions nothing; its text is
/// written as it stands, so it must not be able to end the element early either.
bool IsHarmlessStyleElement(std::string_view css) {
    const std::string lower = Lower(css);
    if (IsObscuredStyle(lower))
        return false;
    for (const char* word : {"@import", "@font-face", "url(", "image-set(", "expression(",
                             "</style", "behavior", "-moz-binding"}) {
        if (lower.find(word) != std::string::npos)
            return false;
    }
    std::size_t at = 0;
    while ((at = lower.find("position", at)) != std::string::npos) {
        const std::size_t colon = lower.find(':', at);
        const std::size_t end = lower.find_first_of(";}", at);
        if (colon != std::string::npos && colon < end &&
            PositionsOverPage("position", std::string_view(lower).substr(colon, end - colon)))
            return false;
        at += 8;
    }
    return true;
}

void AppendEscapedText(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

void AppendEscapedAttribute(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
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
        AppendEscapedAttribute(out, value);
        out += '"';
    }
    out += '>';
}

/// The text of an element whose children are all text (a style element).
std::string ChildText(const GumboElement& element) {
    std::string text;
    for (unsigned int i = 0; i < element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA)
            text += child->v.text.text;
    }
    return text;
}

/// Writes the kept part of `root`'s children. The tree is walked with a stack of its own:
/// feed text may nest elements far deeper than a call stack could follow.
void Serialize(const GumboNode& root, std::string& out, std::string_view base) {
    struct Frame {
        const GumboNode* node;
        unsigned int next = 0;
        std::string endTag; // written when the element's children are done; empty if unwrapped
    };
    std::vector<Frame> stack;
    stack.push_back({&root, 0, {}});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboVector& children = frame.node->v.element.children;
        if (frame.next >= children.length) {
            out += frame.endTag;
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            AppendEscapedText(out, child->v.text.text);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const std::string name = TagName(child->v.element);
            const Treatment treatment = TreatmentOf(*child, name);
            if (treatment == Treatment::Drop)
                break;
            if (treatment == Treatment::Unwrap) {
                stack.push_back({child, 0, {}});
                break;
            }
            if (name == "style") {
                const std::string css = ChildText(child->v.element);
                if (IsHarmlessStyleElement(css)) {
                    AppendStartTag(out, name, child->v.element, base);
                    out += css;
                    out += "</style>";
                }
                break;
            }
            AppendStartTag(out, name, child->v.element, base);
            if (Contains(kVoidElements, name))
                break;
            // The parser drops one line break right after these start tags; keep the text's
            // own one.
            if ((name == "pre") && child->v.element.children.length > 0) {
                const auto* first =
                    static_cast<const GumboNode*>(child->v.element.children.data[0]);
                if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
                    first->v.text.text[0] == '\n')
                    out += '\n';
            }
            stack.push_back({child, 0, "</" + name + ">"});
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

} // namespace

QString SanitizeHtml(QStringView html, QStringView baseAddress) {
    if (html.isEmpty())
        return {};
    const QByteArray utf8 = html.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (NestsTooDeep(text)) {
        const std::string plain = TextWithoutTags(text);
        return QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
    }
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Errors are only collected for reporting, which nobody reads here.
    options.max_errors = 0;
    const std::unique_ptr<GumboOutput, GumboOutputDeleter> parsed(gumbo_parse_with_options(
        &options, utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!parsed || parsed->root == nullptr)
        return {};
    std::string out;
    out.reserve(static_cast<std::size_t>(utf8.size()) + utf8.size() / 8);
    Serialize(*parsed->root, out, baseAddress.toUtf8().toStdString());
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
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
