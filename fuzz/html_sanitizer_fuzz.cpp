/*
 * Fuzz target for the HTML sanitizer. It decodes the input bytes as UTF-8, sanitizes the text
 * twice and requires both results to be equal. It then parses the first result as a body fragment
 * with gumbo and walks the resulting tree, checking elements, attributes, addresses and inline
 * styles against rules restated here. Any breach goes through Fail, which aborts, so the fuzzer
 * keeps the input that caused it.
 */
#include "views/html_sanitizer.h"

#include <QByteArray>
#include <QString>
#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Judges the sanitizer's output with a walk of its own over the tree a browser builds from it,
// so a fault in the sanitizer's lists or in its writing shows here rather than being repeated.
namespace {

// Prints the rule and the offending text to stderr, then aborts; the fuzzer treats the abort as a
// crash and saves the input.
[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// Lowers ASCII letters only and leaves every other byte as it is, so multi-byte UTF-8 sequences
// pass through unchanged.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Elements that run, fetch, take input, frame, leave HTML or read their content as raw text.
constexpr std::string_view kForbiddenElements[] = {
    "applet",   "base",     "button",   "embed",     "form",   "frame",   "frameset",
    "iframe",   "input",    "link",     "math",      "meta",   "noembed", "noframes",
    "noscript", "object",   "param",    "plaintext", "script", "select",  "style",
    "svg",      "template", "textarea", "title",     "xmp",    "marquee", "listing"};

// Linear scan with exact comparison, so the caller must pass a name that is already lowercase.
bool IsForbiddenElement(std::string_view name) {
    for (const std::string_view forbidden : kForbiddenElements)
        if (name == forbidden)
            return true;
    return false;
}

/// The scheme rule of feed markup, restated: relative, web and mail addresses, the internal
/// add-to-links address on links, inline pictures on img.
bool IsAcceptableAddress(std::string_view element, std::string_view attribute,
                         std::string_view value) {
    std::string compact;
    for (const char c : value)
        if (static_cast<unsigned char>(c) > 0x20)
            compact += c;
    const std::size_t colon = compact.find(':');
    const std::size_t boundary = compact.find_first_of("/?#");
    // No colon, or a slash, question mark or hash before the first colon, means a relative
    // address: for "a/b:c" the boundary is at 1 and the colon at 3, so it is accepted.
    if (colon == std::string::npos || (boundary != std::string::npos && boundary < colon))
        return true;
    // The scheme is compared in lowercase, so "HTTPS:" passes like "https:".
    const std::string scheme = Lower(std::string_view(compact).substr(0, colon));
    if (scheme == "http" || scheme == "https" || scheme == "ftp")
        return true;
    // mailto and nimbrel count only on a href; the same address in img src falls through to the
    // data check and fails.
    if (element == "a" && attribute == "href")
        return scheme == "mailto" || scheme == "nimbrel";
    // Only img src may carry data: addresses, and only when the lowercased compact value starts
    // with "data:image/".
    return element == "img" && attribute == "src" && Lower(compact).starts_with("data:image/");
}

// Strips bytes up to 0x20 at both ends and returns a view into the same text, so the argument must
// outlive the result.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

/// `value` without its quoted names, which may hold any words.
std::string WithoutQuotedNames(std::string_view value) {
    // Quote characters and everything between a quote and its matching closer are dropped; an
    // unclosed quote drops the rest of the value. For example, "url(x)" serif becomes " serif".
    std::string rest;
    char quote = 0;
    for (const char c : value) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            rest += c;
        }
    }
    return rest;
}

void CheckStyle(std::string_view style) {
    // The whole style is lowercased first, so every later comparison is case-blind; any backslash
    // escape or comment opener anywhere fails outright.
    const std::string lower = Lower(style);
    if (lower.find('\\') != std::string::npos || lower.find("/*") != std::string::npos)
        Fail("obscured style survived", lower);
    std::size_t from = 0;
    // Declarations are split at each semicolon; a piece without a colon is skipped rather than
    // failed.
    while (from < lower.size()) {
        std::size_t end = lower.find(';', from);
        if (end == std::string::npos)
            end = lower.size();
        const std::string_view declaration = std::string_view(lower).substr(from, end - from);
        from = end + 1;
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view property = Trimmed(declaration.substr(0, colon));
        // Quoted parts are removed before the word tests, so a font named "Expression Sans" does
        // not trip the test for expression.
        const std::string value = WithoutQuotedNames(declaration.substr(colon + 1));
        for (const char* moving : {"top", "left", "right", "bottom", "inset", "transform",
                                   "translate", "scale", "rotate", "zoom", "z-index", "clip-path",
                                   "mask", "-moz-binding", "behavior", "offset"})
            if (property == moving)
                Fail("moving property survived", lower);
        if (property.starts_with("--"))
            Fail("custom property survived", lower);
        // Position is allowed only with the value static once trimmed: " static " passes,
        // "absolute" fails.
        if (property == "position" && Trimmed(value) != "static")
            Fail("position survived", lower);
        // The "!" entry catches !important in any value.
        for (const char* word : {"var(", "url(", "calc(", "image", "expression", "!", "attr("})
            if (value.find(word) != std::string::npos)
                Fail("style value survived", lower);
        // A minus that starts a token, right before a digit or a point. Inside a name
        // ("a-120px") it is part of the name, which no length property takes.
        for (std::size_t i = 0; i + 1 < value.size(); ++i) {
            // A token starts at the beginning of the value or after whitespace, a comma, a slash
            // or an open parenthesis. For "margin: -5px" the value is " -5px": at index 1 the
            // previous character is a space and the next is '5', so it fails.
            const bool startsToken = i == 0 || static_cast<unsigned char>(value[i - 1]) <= 0x20 ||
                                     value[i - 1] == ',' || value[i - 1] == '/' ||
                                     value[i - 1] == '(';
            if (value[i] == '-' && startsToken &&
                ((value[i + 1] >= '0' && value[i + 1] <= '9') || value[i + 1] == '.'))
                Fail("negative value survived", lower);
        }
    }
}

void CheckTree(const GumboNode& root) {
    // An explicit stack instead of recursion, so deeply nested input cannot exhaust the call
    // stack; the order of the visit does not affect any check.
    std::vector<const GumboNode*> pending{&root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        // Comments and template nodes fail wherever they appear in the tree.
        if (node->type == GUMBO_NODE_COMMENT)
            Fail("comment survived", node->v.text.text);
        if (node->type == GUMBO_NODE_TEMPLATE)
            Fail("template survived", "");
        // Text and other non-element nodes have nothing to check and are not descended into.
        if (node->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboElement& element = node->v.element;
        // The root is the wrapper element gumbo builds around the fragment, so it is not checked
        // itself; its children are.
        if (node != &root) {
            if (element.tag_namespace != GUMBO_NAMESPACE_HTML)
                Fail("foreign element survived", "");
            std::string name;
            // Unknown tags have no normalized name, so it is read from the source text: the
            // characters after '<' up to the first whitespace, '/' or '>', lowercased. "<Picture
            // class=x>" gives "picture", the only unknown element accepted.
            if (element.tag != GUMBO_TAG_UNKNOWN) {
                name = gumbo_normalized_tagname(element.tag);
            } else {
                const std::string_view original(element.original_tag.data,
                                                element.original_tag.length);
                name = Lower(original.substr(1, original.find_first_of("\t\n\f\r />", 1) - 1));
                if (name != "picture")
                    Fail("unknown element survived", name);
            }
            if (IsForbiddenElement(name))
                Fail("forbidden element survived", name);
            for (unsigned int i = 0; i < element.attributes.length; ++i) {
                const auto* attribute =
                    static_cast<const GumboAttribute*>(element.attributes.data[i]);
                const std::string attributeName = Lower(attribute->name);
                // Any attribute whose name begins with "on" fails, which covers every event
                // handler, along with the listed names.
                if (attributeName.starts_with("on") || attributeName == "srcdoc" ||
                    attributeName == "target" || attributeName == "ping" ||
                    attributeName == "action" || attributeName == "formaction")
                    Fail("attribute survived", attributeName);
                // Address checks need the element name, because mailto and data addresses are
                // allowed only on particular elements.
                if ((attributeName == "href" || attributeName == "src" ||
                     attributeName == "poster" || attributeName == "cite") &&
                    !IsAcceptableAddress(name, attributeName, attribute->value))
                    Fail("address survived", attribute->value);
                if (attributeName == "style")
                    CheckStyle(attribute->value);
            }
        }
        for (unsigned int i = 0; i < element.children.length; ++i)
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));
    }
}

} // namespace

// Any text is possible feed markup: sanitizing must neither crash nor leave anything that
// runs, fetches by itself, covers the page or reads back as another tree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString html =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Sanitizing the output again must change nothing; if it does, the first pass left something
    // its own rules would still remove.
    const QString once = SanitizeHtml(html);
    const QString twice = SanitizeHtml(once);
    if (twice != once)
        Fail("not idempotent", once.toStdString() + "\n---\n" + twice.toStdString());

    const QByteArray utf8 = once.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // The output is parsed as the content of a body element, the way the sanitized markup is read
    // once it is placed inside a page.
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Keeps gumbo from recording parse errors, which these checks never read.
    options.max_errors = 0;
    GumboOutput* output =
        gumbo_parse_with_options(&options, utf8.constData(), static_cast<std::size_t>(utf8.size()));
    CheckTree(*output->root);
    // The output is freed with the same options it was parsed with.
    gumbo_destroy_output(&options, output);
    return 0;
}
