#include "retrieval/feed_document.h"

#include "core/charset.h"
#include "core/charset_guess.h"
#include "core/date_helpers.h"
#include "core/utf8.h"
#include "core/web_address.h"
#include "retrieval/enclosure_fields.h"
#include "retrieval/feed_text.h"
#include "retrieval/json_feed.h"

#include <QByteArrayView>
#include <QString>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <optional>

namespace {

// ---------------------------------------------------------------------------------------------
// Charset

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf32LeBom{"\xFF\xFE\0\0", 4};
constexpr std::string_view kUtf32BeBom{"\0\0\xFE\xFF", 4};
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

/// The byte-order mark the document starts with, and the charset it stands for.
struct ByteOrderMark {
    std::string_view bytes;
    const char* charset;
};

std::optional<ByteOrderMark> FindByteOrderMark(std::string_view document) {
    // The UTF-32 little-endian mark begins with the UTF-16 one, so it is tried first.
    for (const ByteOrderMark& mark :
         {ByteOrderMark{kUtf8Bom, "utf-8"}, ByteOrderMark{kUtf32LeBom, "utf-32le"},
          ByteOrderMark{kUtf32BeBom, "utf-32be"}, ByteOrderMark{kUtf16LeBom, "utf-16le"},
          ByteOrderMark{kUtf16BeBom, "utf-16be"}}) {
        if (document.starts_with(mark.bytes))
            return mark;
    }
    return std::nullopt;
}

/// A UTF-16 or UTF-32 document without a byte-order mark, by the first four bytes as XML's
/// own detection reads them: the "<" that must open the document, with its zero bytes.
const char* UnmarkedWideCharset(std::string_view document) {
    if (document.size() < 4)
        return nullptr;
    const auto b = [&](std::size_t i) {
        return static_cast<unsigned char>(document[i]);
    };
    if (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) == '<')
        return "utf-32be";
    if (b(0) == '<' && b(1) == 0 && b(2) == 0 && b(3) == 0)
        return "utf-32le";
    if (b(0) == 0 && b(1) == '<' && b(2) == 0 && b(3) != 0)
        return "utf-16be";
    if (b(0) == '<' && b(1) == 0 && b(2) != 0 && b(3) == 0)
        return "utf-16le";
    return nullptr;
}

std::string_view AfterLast(std::string_view text, std::string_view key) {
    const std::size_t pos = text.rfind(key);
    return pos == std::string_view::npos ? text : text.substr(pos + key.size());
}

std::string_view BeforeFirst(std::string_view text, char c) {
    return text.substr(0, text.find(c));
}

bool IsAsciiCaseInsensitiveEqual(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

bool IsAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8BeyondAscii(std::string_view text) {
    return ValidUtf8Length(text) == text.size() &&
           std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

/// Replaces every byte that does not belong to a well-formed UTF-8 sequence by U+FFFD.
/// Stored texts that are not UTF-8 would decode to nothing later and, compared as empty
/// text, would never be recognised as duplicates.
std::string RepairUtf8(std::string text) {
    if (ValidUtf8Length(text) == text.size())
        return text; // the usual case: nothing to copy
    return RepairedUtf8(text);
}

// ---------------------------------------------------------------------------------------------
// Entities

struct NamedEntity {
    std::string_view name;
    char32_t codePoint;
};

// The HTML 4 entity set plus XML's "apos", sorted by name for binary search.
constexpr std::array kNamedEntities = std::to_array<NamedEntity>({
    {"AElig", 0xC6},     {"Aacute", 0xC1},   {"Acirc", 0xC2},     {"Agrave", 0xC0},
    {"Alpha", 0x391},    {"Aring", 0xC5},    {"Atilde", 0xC3},    {"Auml", 0xC4},
    {"Beta", 0x392},     {"Ccedil", 0xC7},   {"Chi", 0x3A7},      {"Dagger", 0x2021},
    {"Delta", 0x394},    {"ETH", 0xD0},      {"Eacute", 0xC9},    {"Ecirc", 0xCA},
    {"Egrave", 0xC8},    {"Epsilon", 0x395}, {"Eta", 0x397},      {"Euml", 0xCB},
    {"Gamma", 0x393},    {"Iacute", 0xCD},   {"Icirc", 0xCE},     {"Igrave", 0xCC},
    {"Iota", 0x399},     {"Iuml", 0xCF},     {"Kappa", 0x39A},    {"Lambda", 0x39B},
    {"Mu", 0x39C},       {"Ntilde", 0xD1},   {"Nu", 0x39D},       {"OElig", 0x152},
    {"Oacute", 0xD3},    {"Ocirc", 0xD4},    {"Ograve", 0xD2},    {"Omega", 0x3A9},
    {"Omicron", 0x39F},  {"Oslash", 0xD8},   {"Otilde", 0xD5},    {"Ouml", 0xD6},
    {"Phi", 0x3A6},      {"Pi", 0x3A0},      {"Prime", 0x2033},   {"Psi", 0x3A8},
    {"Rho", 0x3A1},      {"Scaron", 0x160},  {"Sigma", 0x3A3},    {"THORN", 0xDE},
    {"Tau", 0x3A4},      {"Theta", 0x398},   {"Uacute", 0xDA},    {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},    {"Upsilon", 0x3A5}, {"Uuml", 0xDC},      {"Xi", 0x39E},
    {"Yacute", 0xDD},    {"Yuml", 0x178},    {"Zeta", 0x396},     {"aacute", 0xE1},
    {"acirc", 0xE2},     {"acute", 0xB4},    {"aelig", 0xE6},     {"agrave", 0xE0},
    {"alefsym", 0x2135}, {"alpha", 0x3B1},   {"amp", 0x26},       {"and", 0x2227},
    {"ang", 0x2220},     {"apos", 0x27},     {"aring", 0xE5},     {"asymp", 0x2248},
    {"atilde", 0xE3},    {"auml", 0xE4},     {"bdquo", 0x201E},   {"beta", 0x3B2},
    {"brvbar", 0xA6},    {"bull", 0x2022},   {"cap", 0x2229},     {"ccedil", 0xE7},
    {"cedil", 0xB8},     {"cent", 0xA2},     {"chi", 0x3C7},      {"circ", 0x2C6},
    {"clubs", 0x2663},   {"cong", 0x2245},   {"copy", 0xA9},      {"crarr", 0x21B5},
    {"cup", 0x222A},     {"curren", 0xA4},   {"dArr", 0x21D3},    {"dagger", 0x2020},
    {"darr", 0x2193},    {"deg", 0xB0},      {"delta", 0x3B4},    {"diams", 0x2666},
    {"divide", 0xF7},    {"eacute", 0xE9},   {"ecirc", 0xEA},     {"egrave", 0xE8},
    {"empty", 0x2205},   {"emsp", 0x2003},   {"ensp", 0x2002},    {"epsilon", 0x3B5},
    {"equiv", 0x2261},   {"eta", 0x3B7},     {"eth", 0xF0},       {"euml", 0xEB},
    {"euro", 0x20AC},    {"exist", 0x2203},  {"fnof", 0x192},     {"forall", 0x2200},
    {"frac12", 0xBD},    {"frac14", 0xBC},   {"frac34", 0xBE},    {"frasl", 0x2044},
    {"gamma", 0x3B3},    {"ge", 0x2265},     {"gt", 0x3E},        {"hArr", 0x21D4},
    {"harr", 0x2194},    {"hearts", 0x2665}, {"hellip", 0x2026},  {"iacute", 0xED},
    {"icirc", 0xEE},     {"iexcl", 0xA1},    {"igrave", 0xEC},    {"image", 0x2111},
    {"infin", 0x221E},   {"int", 0x222B},    {"iota", 0x3B9},     {"iquest", 0xBF},
    {"isin", 0x2208},    {"iuml", 0xEF},     {"kappa", 0x3BA},    {"lArr", 0x21D0},
    {"lambda", 0x3BB},   {"lang", 0x2329},   {"laquo", 0xAB},     {"larr", 0x2190},
    {"lceil", 0x2308},   {"ldquo", 0x201C},  {"le", 0x2264},      {"lfloor", 0x230A},
    {"lowast", 0x2217},  {"loz", 0x25CA},    {"lrm", 0x200E},     {"lsaquo", 0x2039},
    {"lsquo", 0x2018},   {"lt", 0x3C},       {"macr", 0xAF},      {"mdash", 0x2014},
    {"micro", 0xB5},     {"middot", 0xB7},   {"minus", 0x2212},   {"mu", 0x3BC},
    {"nabla", 0x2207},   {"nbsp", 0xA0},     {"ndash", 0x2013},   {"ne", 0x2260},
    {"ni", 0x220B},      {"not", 0xAC},      {"notin", 0x2209},   {"nsub", 0x2284},
    {"ntilde", 0xF1},    {"nu", 0x3BD},      {"oacute", 0xF3},    {"ocirc", 0xF4},
    {"oelig", 0x153},    {"ograve", 0xF2},   {"oline", 0x203E},   {"omega", 0x3C9},
    {"omicron", 0x3BF},  {"oplus", 0x2295},  {"or", 0x2228},      {"ordf", 0xAA},
    {"ordm", 0xBA},      {"oslash", 0xF8},   {"otilde", 0xF5},    {"otimes", 0x2297},
    {"ouml", 0xF6},      {"para", 0xB6},     {"part", 0x2202},    {"permil", 0x2030},
    {"perp", 0x22A5},    {"phi", 0x3C6},     {"pi", 0x3C0},       {"piv", 0x3D6},
    {"plusmn", 0xB1},    {"pound", 0xA3},    {"prime", 0x2032},   {"prod", 0x220F},
    {"prop", 0x221D},    {"psi", 0x3C8},     {"quot", 0x22},      {"rArr", 0x21D2},
    {"radic", 0x221A},   {"rang", 0x232A},   {"raquo", 0xBB},     {"rarr", 0x2192},
    {"rceil", 0x2309},   {"rdquo", 0x201D},  {"real", 0x211C},    {"reg", 0xAE},
    {"rfloor", 0x230B},  {"rho", 0x3C1},     {"rlm", 0x200F},     {"rsaquo", 0x203A},
    {"rsquo", 0x2019},   {"sbquo", 0x201A},  {"scaron", 0x161},   {"sdot", 0x22C5},
    {"sect", 0xA7},      {"shy", 0xAD},      {"sigma", 0x3C3},    {"sigmaf", 0x3C2},
    {"sim", 0x223C},     {"spades", 0x2660}, {"sub", 0x2282},     {"sube", 0x2286},
    {"sum", 0x2211},     {"sup", 0x2283},    {"sup1", 0xB9},      {"sup2", 0xB2},
    {"sup3", 0xB3},      {"supe", 0x2287},   {"szlig", 0xDF},     {"tau", 0x3C4},
    {"there4", 0x2234},  {"theta", 0x3B8},   {"thetasym", 0x3D1}, {"thinsp", 0x2009},
    {"thorn", 0xFE},     {"tilde", 0x2DC},   {"times", 0xD7},     {"trade", 0x2122},
    {"uArr", 0x21D1},    {"uacute", 0xFA},   {"uarr", 0x2191},    {"ucirc", 0xFB},
    {"ugrave", 0xF9},    {"uml", 0xA8},      {"upsih", 0x3D2},    {"upsilon", 0x3C5},
    {"uuml", 0xFC},      {"weierp", 0x2118}, {"xi", 0x3BE},       {"yacute", 0xFD},
    {"yen", 0xA5},       {"yuml", 0xFF},     {"zeta", 0x3B6},     {"zwj", 0x200D},
    {"zwnj", 0x200C},
});

static_assert(std::ranges::is_sorted(kNamedEntities, {}, &NamedEntity::name));

std::optional<char32_t> LookUpNamedEntity(std::string_view name) {
    const auto* it = std::ranges::lower_bound(kNamedEntities, name, {}, &NamedEntity::name);
    if (it == kNamedEntities.end() || it->name != name)
        return std::nullopt;
    return it->codePoint;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool IsAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/// The character a reference "&...;" at the start of `text` stands for, and its length.
/// Only complete references count; NUL, surrogates and values beyond Unicode do not.
std::optional<std::pair<char32_t, std::size_t>> ReadReference(std::string_view text) {
    std::size_t end = 1;
    while (end < text.size() && end <= 40 && text[end] != ';')
        ++end;
    if (end >= text.size() || text[end] != ';' || end == 1)
        return std::nullopt;
    const std::string_view body = text.substr(1, end - 1);
    if (body[0] != '#') {
        if (!std::ranges::all_of(body, IsAsciiAlphanumeric))
            return std::nullopt;
        const std::optional<char32_t> codePoint = LookUpNamedEntity(body);
        if (!codePoint)
            return std::nullopt;
        return std::pair{*codePoint, end + 1};
    }
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    // As in HTML: documents that write &#146; mean windows-1252's quote, not a C1 control.
    const char32_t codePoint = value >= 0x80 && value <= 0x9F
                                   ? Windows1252Character(static_cast<unsigned char>(value))
                                   : static_cast<char32_t>(value);
    return std::pair{codePoint, end + 1};
}

/// Resolves the references of raw character data once, so that "&amp;nbsp;" becomes the
/// text "&nbsp;". A reference that cannot be resolved (unknown name, a lone "&") is kept as
/// written: feeds are full of both, and losing the whole document over one is worse.
void AppendDecoded(std::string& out, std::string_view raw) {
    while (!raw.empty()) {
        const std::size_t amp = raw.find('&');
        out += raw.substr(0, amp);
        if (amp == std::string_view::npos)
            return;
        raw.remove_prefix(amp);
        if (const auto reference = ReadReference(raw)) {
            AppendUtf8(out, reference->first);
            raw.remove_prefix(reference->second);
        } else {
            out += '&';
            raw.remove_prefix(1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Element text
//
// The document is loaded without escape processing, so PCDATA and attribute values arrive as
// written and every reference is resolved here exactly once. All walks are iterative: a
// hostile document may nest elements a million deep.

/// Adds the text of a PCDATA or CDATA node; other nodes have none.
void AppendCharacterData(std::string& out, pugi::xml_node node) {
    if (node.type() == pugi::node_pcdata)
        AppendDecoded(out, node.value());
    else if (node.type() == pugi::node_cdata)
        out += node.value();
}

/// The next node after `node` in document order that is not inside it, staying inside
/// `top`; calls `onLeave` for each element left on the way up. Null at the end of `top`.
template <typename OnLeave>
pugi::xml_node NextOutside(pugi::xml_node node, pugi::xml_node top, OnLeave&& onLeave) {
    while (node != top && !node.next_sibling()) {
        node = node.parent();
        if (node != top)
            onLeave(node);
    }
    return node == top ? pugi::xml_node() : node.next_sibling();
}

/// All character data inside the element, child elements' included, for fields shown as
/// plain text (titles, names, dates, addresses). Empty for a missing element.
std::string PlainText(pugi::xml_node element) {
    std::string out;
    pugi::xml_node node = element.first_child();
    while (node) {
        AppendCharacterData(out, node);
        if (node.type() == pugi::node_element && node.first_child())
            node = node.first_child();
        else
            node = NextOutside(node, element, [](pugi::xml_node) {});
    }
    return out;
}

bool IsHtmlVoidElement(std::string_view name) {
    static constexpr std::array<std::string_view, 14> kVoid = {
        "area",  "base", "br",   "col",   "embed",  "hr",    "img",
        "input", "link", "meta", "param", "source", "track", "wbr"};
    return std::ranges::find(kVoid, name) != kVoid.end();
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

void AppendStartTag(std::string& out, pugi::xml_node element) {
    out += '<';
    out += element.name();
    for (const pugi::xml_attribute attribute : element.attributes()) {
        out += ' ';
        out += attribute.name();
        out += "=\"";
        // Raw value: its references mean the same in HTML. Only the quote needs care, as the
        // value may have been written between single quotes.
        for (const char* c = attribute.value(); *c; ++c) {
            if (*c == '"')
                out += "&quot;";
            else
                out += *c;
        }
        out += '"';
    }
}

/// The markup inside `parent` as written, for (X)HTML carried as child elements. Character
/// data stays raw (its references mean the same in HTML); CDATA is escaped, as HTML does not
/// know CDATA sections. Empty elements are written so that an HTML reader closes them.
std::string InnerMarkup(pugi::xml_node parent) {
    std::string out;
    const auto closeTag = [&out](pugi::xml_node element) {
        out += "</";
        out += element.name();
        out += '>';
    };
    pugi::xml_node node = parent.first_child();
    while (node) {
        if (node.type() == pugi::node_pcdata) {
            out += node.value();
        } else if (node.type() == pugi::node_cdata) {
            AppendEscaped(out, node.value());
        } else if (node.type() == pugi::node_element) {
            AppendStartTag(out, node);
            if (node.first_child()) {
                out += '>';
                node = node.first_child();
                continue;
            }
            if (IsHtmlVoidElement(node.name())) {
                out += "/>";
            } else {
                out += '>';
                closeTag(node);
            }
        }
        node = NextOutside(node, parent, closeTag);
    }
    return out;
}

bool HasChildElement(pugi::xml_node element) {
    return static_cast<bool>(element.find_child(
        [](pugi::xml_node child) { return child.type() == pugi::node_element; }));
}

/// Text of a field that holds HTML (descriptions, summaries, content). Escaped HTML, the
/// usual form, is its character data decoded. Child elements mean the HTML was written as
/// markup; then the content is kept as markup, or their text would be lost.
std::string HtmlText(pugi::xml_node element) {
    if (HasChildElement(element))
        return InnerMarkup(element);
    std::string out;
    for (const pugi::xml_node child : element.children())
        AppendCharacterData(out, child);
    return out;
}

std::string AttributeText(pugi::xml_node element, const char* name) {
    std::string out;
    AppendDecoded(out, element.attribute(name).value());
    return out;
}

std::string TimestampOf(const std::string& date) {
    return ParseFeedDate(QString::fromUtf8(date.data(), static_cast<qsizetype>(date.size())))
        .toStdString();
}

std::string Trimmed(std::string text) {
    const auto isBlank = [](char c) {
        return static_cast<unsigned char>(c) <= 32;
    };
    const auto first = std::ranges::find_if_not(text, isBlank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    if (first >= last)
        return {};
    return std::string(first, last);
}

// ---------------------------------------------------------------------------------------------
// What every stored field goes through

void TrimAll(ChannelFields& c) {
    for (std::string* field :
         {&c.title, &c.link, &c.description, &c.docs, &c.language, &c.copyright, &c.managingEditor,
          &c.webMaster, &c.category, &c.generator})
        *field = Trimmed(std::move(*field));
}

void TrimAll(ItemFields& i) {
    // The timestamp is derived from the untrimmed date and has no blanks to lose.
    for (std::string* field : {&i.title, &i.link, &i.description, &i.author, &i.category,
                               &i.comments, &i.sourceText, &i.sourceUrl})
        *field = Trimmed(std::move(*field));
}

void FinishTexts(ChannelFields& c) {
    for (std::string* field :
         {&c.title, &c.link, &c.description, &c.docs, &c.language, &c.copyright, &c.managingEditor,
          &c.webMaster, &c.category, &c.generator})
        CleanStoredText(*field);
    CapCharacters(c.title, kMaxTitleCharacters);
    CapCharacters(c.link, kMaxAddressCharacters);
    CapCharacters(c.managingEditor, kMaxAuthorCharacters);
    CapCharacters(c.webMaster, kMaxAuthorCharacters);
    // The icon is fetched, never shown as text: only an address that may be fetched stays.
    c.iconUrl = Trimmed(std::move(c.iconUrl));
    if (!IsFetchableAddress(c.iconUrl))
        c.iconUrl.clear();
}

void FinishTexts(ItemFields& i) {
    for (std::string* field : {&i.title, &i.link, &i.description, &i.author, &i.category,
                               &i.comments, &i.sourceText, &i.sourceUrl})
        CleanStoredText(*field);
    CapCharacters(i.title, kMaxTitleCharacters);
    CapCharacters(i.sourceText, kMaxTitleCharacters);
    CapCharacters(i.author, kMaxAuthorCharacters);
    CapCharacters(i.link, kMaxAddressCharacters);
    CapCharacters(i.comments, kMaxAddressCharacters);
    CapCharacters(i.sourceUrl, kMaxAddressCharacters);
    CleanStoredText(i.guid);
    CapCharacters(i.guid, kMaxAddressCharacters);
    CleanStoredText(i.earlierTitle);
    if (i.earlierTitle == i.title)
        i.earlierTitle.clear();
}

/// The base address in scope at `node`, its own xml:base included, as XML Base says: each
/// xml:base from the outermost element of the piece inwards resolves against the one around
/// it, the outermost against `outer` (the base around the piece).
std::string BaseAt(pugi::xml_node node, const std::string& outer) {
    std::vector<const char*> bases;
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        if (const pugi::xml_attribute base = n.attribute("xml:base"))
            bases.push_back(base.value());
    }
    std::string base = outer;
    for (auto it = bases.rbegin(); it != bases.rend(); ++it) {
        std::string value;
        AppendDecoded(value, *it);
        base = base.empty() ? value : ResolveAddress(base, value);
    }
    return base;
}

/// The address an element holds (as text, or in `attribute`), resolved against the base in
/// scope there.
std::string AddressOf(pugi::xml_node element, const std::string& outer,
                      const char* attribute = nullptr) {
    std::string address;
    if (attribute != nullptr)
        AppendDecoded(address, element.attribute(attribute).value());
    else
        address = PlainText(element);
    return ResolveAddress(BaseAt(element, outer), address);
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// HTML read as text: tags and comments left out, then its references resolved once.
std::string HtmlAsText(std::string_view html) {
    std::string withoutTags;
    withoutTags.reserve(html.size());
    std::size_t at = 0;
    while (at < html.size()) {
        const char c = html[at];
        const char next = at + 1 < html.size() ? html[at + 1] : '\0';
        if (c != '<' || !(IsAsciiLetter(next) || next == '/' || next == '!' || next == '?')) {
            withoutTags += c;
            ++at;
            continue;
        }
        const bool comment = html.substr(at).starts_with("<!--");
        const std::size_t end = comment ? html.find("-->", at + 4) : html.find('>', at);
        if (end == std::string_view::npos)
            break; // a tag left open takes the rest with it, as in a browser
        at = end + (comment ? 3 : 1);
    }
    std::string out;
    AppendDecoded(out, withoutTags);
    return out;
}

// ---------------------------------------------------------------------------------------------
// RSS and RDF

ChannelFields ReadRssChannel(pugi::xml_node channel, const std::string& feedAddress) {
    ChannelFields c;
    c.title = PlainText(channel.child("title"));
    if (const pugi::xml_node link = channel.child("link"))
        c.link = AddressOf(link, feedAddress);
    c.description = HtmlText(channel.child("description"));
    c.docs = PlainText(channel.child("docs"));
    c.language = PlainText(channel.child("language"));
    c.copyright = PlainText(channel.child("copyright"));
    c.managingEditor = PlainText(channel.child("managingEditor"));
    c.webMaster = PlainText(channel.child("webMaster"));
    c.category = PlainText(channel.child("category"));
    c.generator = PlainText(channel.child("generator"));
    return c;
}

bool IsWebAddress(std::string_view text) {
    const auto startsWith = [&](std::string_view scheme) {
        return text.size() > scheme.size() &&
               IsAsciiCaseInsensitiveEqual(text.substr(0, scheme.size()), scheme);
    };
    return startsWith("http://") || startsWith("https://");
}

// ---------------------------------------------------------------------------------------------
// Media files and pictures

/// The address in attribute `name` of `element`, resolved against the base in scope there;
/// empty when the attribute is missing or blank (a blank address would resolve to the base).
std::string AddressAttribute(pugi::xml_node element, const char* name, const std::string& base) {
    if (Trimmed(AttributeText(element, name)).empty())
        return {};
    return AddressOf(element, base, name);
}

/// The address in the text of `element`, resolved as above; empty when blank.
std::string AddressText(pugi::xml_node element, const std::string& base) {
    if (Trimmed(PlainText(element)).empty())
        return {};
    return AddressOf(element, base);
}

void AddMediaThumbnails(pugi::xml_node parent, const std::string& base,
                        std::vector<EnclosureFields>& list) {
    for (const pugi::xml_node thumbnail : parent.children("media:thumbnail"))
        AddEnclosure(list, {.url = AddressAttribute(thumbnail, "url", base), .thumbnail = true});
}

/// Media RSS: "media:content" and "media:thumbnail" of `parent`, and those of its
/// "media:group" elements (one file in several encodings).
void AddMediaElements(pugi::xml_node parent, const std::string& base,
                      std::vector<EnclosureFields>& list, bool inGroup = false) {
    for (const pugi::xml_node child : parent.children()) {
        const std::string_view name = child.name();
        if (name == "media:content") {
            std::string type = Trimmed(AttributeText(child, "type"));
            const std::string medium = Trimmed(AttributeText(child, "medium"));
            if (type.empty() && (medium == "audio" || medium == "video" || medium == "image"))
                type = medium + "/*";
            AddEnclosure(list,
                         {.url = AddressAttribute(child, "url", base),
                          .type = std::move(type),
                          .length = ByteCountOf(AttributeText(child, "fileSize")),
                          .durationSeconds = DurationSecondsOf(AttributeText(child, "duration"))});
            AddMediaThumbnails(child, base, list);
        } else if (name == "media:thumbnail") {
            AddEnclosure(list, {.url = AddressAttribute(child, "url", base), .thumbnail = true});
        } else if (name == "media:group" && !inGroup) {
            AddMediaElements(child, base, list, true);
        }
    }
}

/// RSS and RDF: every "enclosure", then Media RSS, then the episode's "itunes:duration".
std::vector<EnclosureFields> ReadRssEnclosures(pugi::xml_node item, const std::string& base) {
    std::vector<EnclosureFields> list;
    for (const pugi::xml_node enclosure : item.children("enclosure"))
        AddEnclosure(list, {.url = AddressAttribute(enclosure, "url", base),
                            .type = AttributeText(enclosure, "type"),
                            .length = ByteCountOf(AttributeText(enclosure, "length"))});
    AddMediaElements(item, base, list);
    AddEpisodeDuration(list, DurationSecondsOf(PlainText(item.child("itunes:duration"))));
    return list;
}

/// The channel's picture: RSS's "image" (in the channel, or beside it in RDF), else the
/// podcast picture of "itunes:image".
std::string RssIcon(pugi::xml_node channel, pugi::xml_node root, const std::string& base) {
    for (const pugi::xml_node holder : {channel, root}) {
        std::string address = AddressText(holder.child("image").child("url"), base);
        if (!address.empty())
            return address;
    }
    return AddressAttribute(channel.child("itunes:image"), "href", base);
}

std::string AtomText(pugi::xml_node element);
std::string AtomHtml(pugi::xml_node element);

/// A field read by one of `readers`, the first whose element is present and not blank.
struct FieldReader {
    const char* name;
    std::string (*read)(pugi::xml_node);
};

std::string FirstFilledField(pugi::xml_node item, std::initializer_list<FieldReader> readers) {
    for (const FieldReader& reader : readers) {
        if (const pugi::xml_node element = item.child(reader.name)) {
            std::string text = reader.read(element);
            if (!Trimmed(text).empty())
                return text;
        }
    }
    return {};
}

/// An Atom person: the name, or the e-mail address when that is all it gives.
std::string AtomPerson(pugi::xml_node person, const char* nameElement, const char* emailElement) {
    std::string name = PlainText(person.child(nameElement));
    if (Trimmed(name).empty())
        name = PlainText(person.child(emailElement));
    return name;
}

std::string AtomAuthorInItem(pugi::xml_node author) {
    return AtomPerson(author, "atom:name", "atom:email");
}

std::string FirstDateIn(pugi::xml_node item, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const pugi::xml_node date = item.child(name)) {
            std::string timestamp = TimestampOf(PlainText(date));
            if (!timestamp.empty())
                return timestamp;
        }
    }
    return {};
}

/// `base`: the base address around the item.
ItemFields ReadRssItem(pugi::xml_node item, const char* authorName, const char* dateName,
                       const std::string& base) {
    ItemFields i;
    // Where the element read first is absent, real feeds carry the field in a common
    // extension; the element read first always wins when it is there, so nothing stored
    // before reads differently now.
    if (const pugi::xml_node title = item.child("title"))
        i.title = PlainText(title);
    else
        i.title = FirstFilledField(
            item,
            {{"dc:title", &PlainText}, {"atom:title", &AtomText}, {"media:title", &PlainText}});
    if (const pugi::xml_node link = item.child("link")) {
        i.link = AddressOf(link, base);
    } else if (const pugi::xml_node guid = item.child("guid")) {
        const std::string address = Trimmed(PlainText(guid));
        if (IsWebAddress(address) && Trimmed(AttributeText(guid, "isPermaLink")) != "false")
            i.link = address;
    }
    if (const pugi::xml_node description = item.child("description"))
        i.description = HtmlText(description);
    else
        i.description = FirstFilledField(item, {{"content:encoded", &HtmlText},
                                                {"xhtml:body", &InnerMarkup},
                                                {"dc:description", &HtmlText},
                                                {"itunes:summary", &HtmlText},
                                                {"atom:summary", &AtomHtml},
                                                {"atom:content", &AtomHtml},
                                                {"media:description", &HtmlText}});
    if (const pugi::xml_node author = item.child(authorName))
        i.author = PlainText(author);
    else
        i.author = FirstFilledField(item, {{"dc:creator", &PlainText},
                                           {"itunes:author", &PlainText},
                                           {"atom:author", &AtomAuthorInItem},
                                           {"dc:author", &PlainText}});
    i.category = PlainText(item.child("category"));
    i.comments = PlainText(item.child("comments"));
    if (const pugi::xml_node date = item.child(dateName))
        i.timestamp = TimestampOf(PlainText(date));
    else
        i.timestamp = FirstDateIn(item, {"dc:date", "dcterms:modified", "dcterms:issued",
                                         "dcterms:created", "atom:updated", "atom:published"});
    const pugi::xml_node source = item.child("source");
    i.sourceText = PlainText(source);
    i.sourceUrl = AttributeText(source, "url");
    i.enclosures = ReadRssEnclosures(item, base);
    return i;
}

ItemFields ReadRssFormatItem(pugi::xml_node item, const std::string& base) {
    ItemFields i = ReadRssItem(item, "author", "pubDate", base);
    TrimAll(i);
    return i;
}

ItemFields ReadRdfItem(pugi::xml_node item, const std::string& base) {
    return ReadRssItem(item, "dc:creator", "dc:date", base);
}

// ---------------------------------------------------------------------------------------------
// Atom 1.0 and 0.3

constexpr std::array<std::string_view, 2> kAtomNamespaces = {"http://www.w3.org/2005/Atom",
                                                             "http://purl.org/atom/ns#"};

/// Atom element names as the document writes them: "title" for a root "feed", "atom:title"
/// for a root "atom:feed" whose prefix is bound to an Atom namespace.
class AtomNames {
public:
    static std::optional<AtomNames> ForRoot(pugi::xml_node root) {
        const std::string_view name = root.name();
        if (name == "feed")
            return AtomNames("");
        if (!name.ends_with(":feed"))
            return std::nullopt;
        const std::string prefix(name.substr(0, name.size() - 4));
        const std::string declaration = "xmlns:" + prefix.substr(0, prefix.size() - 1);
        const std::string_view uri = root.attribute(declaration.c_str()).value();
        if (std::ranges::find(kAtomNamespaces, uri) == kAtomNamespaces.end())
            return std::nullopt;
        return AtomNames(prefix);
    }

    [[nodiscard]] pugi::xml_node Child(pugi::xml_node parent, std::string_view local) const {
        return parent.child(Name(local).c_str());
    }
    /// The first of the named children whose text is not blank.
    [[nodiscard]] pugi::xml_node FirstFilled(pugi::xml_node parent,
                                             std::initializer_list<std::string_view> locals,
                                             std::string (*text)(pugi::xml_node)) const {
        for (const std::string_view local : locals) {
            const pugi::xml_node child = Child(parent, local);
            if (child && !Trimmed(text(child)).empty())
                return child;
        }
        return {};
    }
    [[nodiscard]] std::string Name(std::string_view local) const {
        return m_prefix + std::string(local);
    }
    /// A person construct (author): its name, or its e-mail address when that is all.
    [[nodiscard]] std::string Person(pugi::xml_node person) const {
        return AtomPerson(person, Name("name").c_str(), Name("email").c_str());
    }

private:
    explicit AtomNames(std::string prefix) : m_prefix(std::move(prefix)) {}
    std::string m_prefix;
};

/// The address of the first link of `parent` with the given relation, resolved against the
/// base in scope there; a link without "rel" is an alternate one.
std::string AtomLink(const AtomNames& names, pugi::xml_node parent, std::string_view relation,
                     const std::string& base) {
    const std::string linkName = names.Name("link"); // outlives the range, which keeps a pointer
    for (const pugi::xml_node link : parent.children(linkName.c_str())) {
        std::string rel = Trimmed(AttributeText(link, "rel"));
        if (rel.empty())
            rel = "alternate";
        if (rel == relation)
            return AddressOf(link, base, "href");
    }
    return {};
}

std::string LowerAscii(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

/// Atom 0.3's mode="base64", and Atom 1.0 content of a media type that is neither text nor
/// XML, which Atom carries base64-encoded.
bool IsBase64Content(pugi::xml_node element) {
    if (Trimmed(AttributeText(element, "mode")) == "base64")
        return true;
    const std::string type = LowerAscii(Trimmed(AttributeText(element, "type")));
    if (type == "base64")
        return true;
    const std::string_view media = BeforeFirst(type, ';');
    if (media.find('/') == std::string_view::npos)
        return false; // text, html, xhtml
    return !media.starts_with("text/") && !media.ends_with("/xml") && !media.ends_with("+xml");
}

/// The text of base64 content, when it is valid base64 of text; `std::nullopt` when it is not
/// base64 at all, so it is read as written; empty when it is base64 of something that is not
/// text (a picture).
std::optional<std::string> Base64Text(pugi::xml_node element) {
    std::string decoded;
    if (!DecodeValidBase64(PlainText(element), decoded))
        return std::nullopt;
    if (ValidUtf8Length(decoded) != decoded.size())
        return std::string();
    return decoded;
}

bool IsXhtmlConstruct(std::string_view type) {
    return type == "xhtml" || type == "application/xhtml+xml";
}

/// Text of an Atom text construct or content element that may hold HTML. Inline XHTML is
/// wrapped in one div that is not part of the content; base64 content is decoded when it is
/// valid base64, and kept only when it decodes to text.
std::string AtomHtml(pugi::xml_node element) {
    if (element && IsBase64Content(element)) {
        if (std::optional<std::string> text = Base64Text(element))
            return std::move(*text);
        return HtmlText(element);
    }
    if (Trimmed(AttributeText(element, "type")) == "xhtml") {
        pugi::xml_node only;
        int elements = 0;
        for (const pugi::xml_node child : element.children()) {
            if (child.type() == pugi::node_element) {
                only = child;
                ++elements;
            }
        }
        const std::string_view name = only.name();
        if (elements == 1 && (name == "div" || name.ends_with(":div")))
            return InnerMarkup(only);
        return InnerMarkup(element);
    }
    return HtmlText(element);
}

/// Text of an Atom text construct shown as plain text (titles, rights), by the same rule as
/// AtomHtml: HTML, Atom 0.3's escaped markup and XHTML are read as their text.
std::string AtomText(pugi::xml_node element) {
    if (!element)
        return {};
    std::string text = PlainText(element);
    if (IsBase64Content(element)) {
        if (std::optional<std::string> decoded = Base64Text(element))
            text = std::move(*decoded);
    }
    const std::string type = LowerAscii(Trimmed(AttributeText(element, "type")));
    const std::string mode = LowerAscii(Trimmed(AttributeText(element, "mode")));
    if (IsXhtmlConstruct(type))
        return text; // the character data of the markup
    const bool plainType = type.empty() || type == "text" || type == "text/plain";
    if (type == "html" || type == "text/html" || (mode == "escaped" && !plainType))
        return HtmlAsText(text);
    return text;
}

std::string AtomTimestamp(const AtomNames& names, pugi::xml_node entry) {
    // Publication first, so that an edited entry keeps its date; 0.3 names after 1.0 ones.
    for (const std::string_view local : {"published", "issued", "updated", "modified", "created"}) {
        if (const pugi::xml_node date = names.Child(entry, local)) {
            std::string timestamp = TimestampOf(PlainText(date));
            if (!timestamp.empty())
                return timestamp;
        }
    }
    return {};
}

ChannelFields ReadAtomChannel(pugi::xml_node root, const AtomNames& names,
                              const std::string& feedAddress) {
    ChannelFields c;
    c.title = AtomText(names.Child(root, "title"));
    c.link = AtomLink(names, root, "alternate", feedAddress);
    c.description = AtomHtml(names.FirstFilled(root, {"subtitle", "tagline"}, &AtomHtml));
    c.copyright = AtomText(names.FirstFilled(root, {"rights", "copyright"}, &AtomText));
    c.generator = PlainText(names.Child(root, "generator"));
    c.language = AttributeText(root, "xml:lang");
    TrimAll(c);
    return c;
}

/// `feedAuthor`: the feed's own author, which an entry without one has; `base`: the base
/// address around the entry.
ItemFields ReadAtomEntry(pugi::xml_node entry, const AtomNames& names,
                         const std::string& feedAuthor, const std::string& base) {
    ItemFields i;
    const pugi::xml_node title = names.Child(entry, "title");
    i.title = AtomText(title);
    i.earlierTitle = PlainText(title);
    i.link = AtomLink(names, entry, "alternate", base);
    if (Trimmed(i.link).empty()) {
        // An entry whose id is a web address is usually found there.
        const std::string id = Trimmed(PlainText(names.Child(entry, "id")));
        if (IsWebAddress(id))
            i.link = id;
    }
    i.description = AtomHtml(names.FirstFilled(entry, {"summary", "content"}, &AtomHtml));
    i.author = names.Person(names.Child(entry, "author"));
    if (Trimmed(i.author).empty())
        i.author = feedAuthor;
    i.category = AttributeText(names.Child(entry, "category"), "term");
    i.timestamp = AtomTimestamp(names, entry);
    const pugi::xml_node source = names.Child(entry, "source");
    i.sourceText = AtomText(names.Child(source, "title"));
    i.sourceUrl = AtomLink(names, source, "self", base);
    if (Trimmed(i.sourceUrl).empty())
        i.sourceUrl = AtomLink(names, source, "alternate", base);
    const std::string linkName = names.Name("link");
    for (const pugi::xml_node link : entry.children(linkName.c_str())) {
        if (Trimmed(AttributeText(link, "rel")) == "enclosure")
            AddEnclosure(i.enclosures, {.url = AddressAttribute(link, "href", base),
                                        .type = AttributeText(link, "type"),
                                        .length = ByteCountOf(AttributeText(link, "length"))});
    }
    AddMediaElements(entry, base, i.enclosures);
    AddEpisodeDuration(i.enclosures, DurationSecondsOf(PlainText(entry.child("itunes:duration"))));
    TrimAll(i);
    i.earlierTitle = Trimmed(std::move(i.earlierTitle));
    return i;
}

// ---------------------------------------------------------------------------------------------
// Reading a document item by item
//
// A tree of the whole document costs some sixty bytes per element, and a feed of two million
// tiny items would need more memory than any feed is worth. So the document is walked tag by
// tag; each item element is parsed on its own, and the rest (the "skeleton": root, channel,
// everything but the items) is parsed as a small document of its own. The walk checks that
// the tags nest and pugixml checks every piece, so a document is usable exactly when it is
// well-formed, as before.
//
// One piece could still hold millions of elements, or nest them millions deep, within the
// document size cap. Markup beyond what any real item carries is cut from its piece before
// the piece becomes a tree: an element nested deeper than kMaxPieceDepth, and every element
// after the first kMaxPieceElements of a piece, are left out with all they contain (the end
// tags of the elements around them stay, so the piece is still well-formed).

constexpr unsigned kParseOptions =
    pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_ws_pcdata;

constexpr std::size_t kMaxPieceDepth = 256;
constexpr std::size_t kMaxPieceElements = 100000;

bool IsNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

/// A byte range of the document.
struct Range {
    std::size_t begin;
    std::size_t end;
};

/// The cuts of one piece as the walk makes them: where each began and ended, the depth it
/// began at, and whether the next cut at that depth may join the last one (nothing was kept
/// between them), so a long run of cut siblings is one cut.
class PieceCuts {
public:
    [[nodiscard]] bool Cutting() const { return m_from != std::string_view::npos; }
    /// Counts an element that starts at `begin`, `depth` open elements below the piece's
    /// root; true when it is cut.
    bool CountElement(std::size_t begin, std::size_t depth, std::size_t openElements) {
        if (++m_elements <= kMaxPieceElements && depth <= kMaxPieceDepth) {
            m_mayJoin = false;
            return false;
        }
        m_from = begin;
        if (m_mayJoin && m_lastDepth == openElements && !m_cuts.empty()) {
            m_from = m_cuts.back().begin;
            m_cuts.pop_back();
        }
        m_depth = openElements;
        return true;
    }
    /// An end tag (or the end of an empty element) at `end`, with `openElements` still open
    /// after it; true when it ended the cut being made.
    bool EndElement(std::size_t end, std::size_t openElements) {
        if (!Cutting()) {
            m_mayJoin = false;
            return false;
        }
        if (openElements != m_depth)
            return false;
        m_cuts.push_back({m_from, end});
        m_from = std::string_view::npos;
        m_mayJoin = true;
        m_lastDepth = openElements;
        return true;
    }
    [[nodiscard]] const std::vector<Range>& Cuts() const { return m_cuts; }
    [[nodiscard]] std::size_t CutBegin() const { return m_from; }
    void Reset() { *this = PieceCuts(); }

private:
    std::size_t m_elements = 0;
    std::size_t m_from = std::string_view::npos;
    std::size_t m_depth = 0;
    std::size_t m_lastDepth = 0;
    bool m_mayJoin = false;
    std::vector<Range> m_cuts;
};

/// The byte ranges of a document's item elements, by a walk over its tags: comments, CDATA
/// sections, processing instructions and declarations are skipped; quoted attribute values
/// may hold ">". Which elements are items follows the readers: for "rss", the "item"
/// children of the first "channel"; for "rdf:RDF", the root's "item" children; for an Atom
/// root "feed" or "x:feed", its "entry" (or "x:entry") children.
class ItemWalk {
public:
    /// Calls `onItem(range, cuts)` for each item in document order, `cuts` being the ranges
    /// inside it to leave out. When `skeleton` is given, the rest of the document less its
    /// own cuts is written there. False when the tags do not nest, the document ends inside
    /// markup, or `onItem` returned false.
    template <typename OnItem>
    static bool Run(std::string_view doc, OnItem&& onItem, std::string* skeleton = nullptr) {
        if (doc.size() >= std::numeric_limits<std::uint32_t>::max())
            return false;
        // Where each open element's name begins: four bytes an element, however deep, and
        // no copy of them all when a hostile document nests millions deep.
        std::deque<std::uint32_t> open;
        std::string_view root;
        std::string entryName;
        int channels = 0;
        bool inFirstChannel = false;
        std::size_t itemDepth = 0; // open.size() inside the item being walked; 0: none
        std::size_t itemBegin = 0;
        PieceCuts itemCuts;
        PieceCuts skeletonCuts;
        std::size_t skeletonEnd = 0; // the skeleton holds the document up to here
        const auto addSkeleton = [&](std::size_t upTo) {
            if (skeleton != nullptr && upTo > skeletonEnd)
                skeleton->append(doc.substr(skeletonEnd, upTo - skeletonEnd));
            skeletonEnd = std::max(skeletonEnd, upTo);
        };
        const auto cuts = [&]() -> PieceCuts& {
            return itemDepth != 0 ? itemCuts : skeletonCuts;
        };
        // An element ended at `end` with `open` as it is now.
        const auto endElement = [&](std::size_t end) {
            const bool inSkeleton = itemDepth == 0;
            if (cuts().EndElement(end, open.size()) && inSkeleton)
                skeletonEnd = end;
        };
        std::size_t pos = 0;
        for (;;) {
            const std::size_t lt = doc.find('<', pos);
            if (lt == std::string_view::npos)
                break;
            const std::string_view rest = doc.substr(lt);
            if (rest.starts_with("<!--")) {
                pos = SkipPast(doc, "-->", lt + 4);
            } else if (rest.starts_with("<![CDATA[")) {
                pos = SkipPast(doc, "]]>", lt + 9);
            } else if (rest.starts_with("<?")) {
                pos = SkipPast(doc, "?>", lt + 2);
            } else if (rest.starts_with("<!")) {
                pos = SkipDeclaration(doc, lt + 2);
            } else if (rest.starts_with("</")) {
                const std::string_view name = NameAt(doc, lt + 2);
                const std::size_t gt = doc.find('>', lt + 2);
                if (gt == std::string_view::npos || open.empty() ||
                    NameAt(doc, open.back()) != name)
                    return false;
                open.pop_back();
                if (open.size() == 1 && name == "channel")
                    inFirstChannel = false;
                if (itemDepth != 0 && open.size() + 1 == itemDepth) {
                    itemDepth = 0;
                    if (!onItem(Range{itemBegin, gt + 1}, itemCuts.Cuts()))
                        return false;
                    skeletonEnd = gt + 1;
                } else {
                    endElement(gt + 1);
                }
                pos = gt + 1;
            } else {
                const std::string_view name = NameAt(doc, lt + 1);
                if (name.empty())
                    return false;
                std::size_t i = lt + 1 + name.size();
                while (i < doc.size() && doc[i] != '>') {
                    if (doc[i] == '"' || doc[i] == '\'') {
                        const std::size_t close = doc.find(doc[i], i + 1);
                        if (close == std::string_view::npos)
                            return false;
                        i = close;
                    }
                    ++i;
                }
                if (i >= doc.size())
                    return false;
                const bool empty = doc[i - 1] == '/';
                const std::size_t depth = open.size();
                if (depth == 0 && root.empty()) {
                    root = name;
                    if (name == "feed" || name.ends_with(":feed"))
                        entryName = std::string(name.substr(0, name.size() - 4)) + "entry";
                }
                bool item = false;
                if (itemDepth == 0 && !skeletonCuts.Cutting()) {
                    if (root == "rss")
                        item = depth == 2 && inFirstChannel && name == "item";
                    else if (root == "rdf:RDF")
                        item = depth == 1 && name == "item";
                    else if (!entryName.empty())
                        item = depth == 1 && name == entryName;
                }
                if (depth == 1 && root == "rss" && name == "channel" && !skeletonCuts.Cutting())
                    inFirstChannel = ++channels == 1 && !empty;
                if (item) {
                    addSkeleton(lt);
                    itemCuts.Reset();
                    if (empty) {
                        if (!onItem(Range{lt, i + 1}, itemCuts.Cuts()))
                            return false;
                        skeletonEnd = i + 1;
                    } else {
                        itemDepth = depth + 1;
                        itemBegin = lt;
                    }
                } else if (!cuts().Cutting()) {
                    const std::size_t below = itemDepth != 0 ? depth - itemDepth : depth;
                    const bool inSkeleton = itemDepth == 0;
                    if (cuts().CountElement(lt, below, depth) && inSkeleton) {
                        // The skeleton up to the cut; a cut that joins the last one adds
                        // nothing, as skeletonEnd is already past its beginning.
                        addSkeleton(skeletonCuts.CutBegin());
                    }
                }
                if (!empty)
                    open.push_back(static_cast<std::uint32_t>(lt + 1));
                else if (!item)
                    endElement(i + 1);
                pos = i + 1;
            }
            if (pos == std::string_view::npos)
                return false;
        }
        if (!open.empty())
            return false;
        addSkeleton(doc.size());
        return true;
    }

private:
    static std::size_t SkipPast(std::string_view doc, std::string_view end, std::size_t from) {
        const std::size_t found = doc.find(end, from);
        return found == std::string_view::npos ? found : found + end.size();
    }

    static std::string_view NameAt(std::string_view doc, std::size_t from) {
        std::size_t end = from;
        while (end < doc.size() && !IsNameEnd(doc[end]))
            ++end;
        return doc.substr(from, end - from);
    }

    /// Past the ">" that ends a "<!DOCTYPE ...>" or similar declaration, its internal subset
    /// in brackets and quoted texts included; npos when there is none.
    static std::size_t SkipDeclaration(std::string_view doc, std::size_t from) {
        int brackets = 0;
        for (std::size_t i = from; i < doc.size(); ++i) {
            const char c = doc[i];
            if (c == '"' || c == '\'') {
                i = doc.find(c, i + 1);
                if (i == std::string_view::npos)
                    return i;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                return i + 1;
            }
        }
        return std::string_view::npos;
    }
};

bool ParsesAlone(pugi::xml_document& xml, std::string_view text) {
    return static_cast<bool>(
        xml.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8));
}

/// Parses the item at `range` of `doc` less its `cuts`; a piece without cuts is not copied.
bool ParseItem(pugi::xml_document& xml, std::string_view doc, const Range& range,
               const std::vector<Range>& cuts, std::string& buffer) {
    if (cuts.empty())
        return ParsesAlone(xml, doc.substr(range.begin, range.end - range.begin));
    buffer.clear();
    std::size_t from = range.begin;
    for (const Range& cut : cuts) {
        buffer.append(doc.substr(from, cut.begin - from));
        from = cut.end;
    }
    buffer.append(doc.substr(from, range.end - from));
    return ParsesAlone(xml, buffer);
}

FeedFormat ReadJsonFeedDocument(
    std::string_view utf8Document, std::size_t batchSize,
    const std::function<void(FeedFormat, const ChannelFields&, std::size_t)>& onChannel,
    const std::function<bool(std::vector<ItemFields>&)>& onItems, const std::string& feedAddress) {
    const std::optional<JsonFeedReader> reader = JsonFeedReader::Open(utf8Document, feedAddress);
    if (!reader)
        return FeedFormat::NotUsable;
    ChannelFields channel = reader->Channel();
    FinishTexts(channel);
    const std::size_t itemCount = reader->ItemCount();
    onChannel(FeedFormat::JsonFeed, channel, itemCount);
    const std::size_t batchLimit = std::max<std::size_t>(batchSize, 1);
    std::vector<ItemFields> batch;
    batch.reserve(std::min(batchLimit, itemCount));
    for (std::size_t index = 0; index < itemCount; ++index) {
        if (std::optional<ItemFields> item = reader->Item(index)) {
            batch.push_back(std::move(*item));
            FinishTexts(batch.back());
        }
        if (batch.size() == batchLimit || (index + 1 == itemCount && !batch.empty())) {
            if (!onItems(batch))
                break;
            batch.clear();
        }
    }
    return FeedFormat::JsonFeed;
}

} // namespace

std::string DetectDocumentCharset(std::string_view document, std::string_view httpCharset) {
    if (const std::optional<ByteOrderMark> mark = FindByteOrderMark(document))
        return mark->charset;
    if (const char* wide = UnmarkedWideCharset(document))
        return wide;
    const QString fromHttp =
        QString::fromLatin1(httpCharset.data(), static_cast<qsizetype>(httpCharset.size()));
    if (!httpCharset.empty() && IsKnownCharset(fromHttp))
        return std::string(httpCharset);
    // Only the declaration is read: an item quoting another document's declaration must not
    // decide how this one is decoded.
    const std::size_t declarationEnd = document.find('>');
    const std::string_view declaration = document.substr(
        0, declarationEnd == std::string_view::npos ? declarationEnd : declarationEnd + 1);
    const bool declared = declaration.size() >= 5 && declaration[0] == '<' &&
                          declaration.substr(2, 3) == "xml" &&
                          declaration.find("encoding=", 5) != std::string_view::npos;
    if (!declared) {
        // Text that is well-formed UTF-8 beyond ASCII is practically never anything else.
        // Other text is left to the detector; when it is not sure, windows-1252 (read
        // through the ISO-8859-1 name, which is decoded as windows-1252) is the likeliest.
        if (IsUtf8BeyondAscii(document))
            return "utf-8";
        if (IsAscii(document))
            return "iso-8859-1";
        std::string guess = GuessCharset(document);
        return !guess.empty() && IsKnownCharset(QString::fromStdString(guess)) ? guess
                                                                               : "iso-8859-1";
    }
    std::string_view name = declaration;
    name = BeforeFirst(AfterLast(name, "encoding=\""), '"');
    name = BeforeFirst(AfterLast(name, "encoding='"), '\'');
    return std::string(name);
}

namespace {

/// Charsets in which ASCII bytes stand for themselves: a document of ASCII bytes needs no
/// conversion in any of them.
bool KeepsAscii(std::string_view charset) {
    for (const std::string_view wide : {"utf-16", "utf-32", "utf-7", "utf16", "utf32", "utf7"}) {
        if (charset.size() >= wide.size() &&
            IsAsciiCaseInsensitiveEqual(charset.substr(0, wide.size()), wide))
            return false;
    }
    return true;
}

} // namespace

void DecodeFeedDocumentInPlace(std::string& document, std::string_view httpCharset) {
    const std::string charset = DetectDocumentCharset(document, httpCharset);
    std::string_view bytes = document;
    if (const std::optional<ByteOrderMark> mark = FindByteOrderMark(bytes))
        bytes.remove_prefix(mark->bytes.size());
    if (IsAsciiCaseInsensitiveEqual(charset, "utf-8") || (KeepsAscii(charset) && IsAscii(bytes))) {
        // No conversion: a large document is not copied.
        document.erase(0, document.size() - bytes.size());
    } else {
        document = ConvertToUtf8(
                       QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                       QString::fromLatin1(charset.data(), static_cast<qsizetype>(charset.size())))
                       .toStdString();
    }
    document = RepairUtf8(std::move(document));
}

std::string DecodeFeedDocument(std::string_view document, std::string_view httpCharset) {
    std::string text(document);
    DecodeFeedDocumentInPlace(text, httpCharset);
    return text;
}

FeedFormat ReadFeedDocument(
    std::string_view utf8Document, std::size_t batchSize,
    const std::function<void(FeedFormat, const ChannelFields&, std::size_t)>& onChannel,
    const std::function<bool(std::vector<ItemFields>&)>& onItems, const std::string& feedAddress) {
    if (IsJsonDocument(utf8Document))
        return ReadJsonFeedDocument(utf8Document, batchSize, onChannel, onItems, feedAddress);
    // First walk: every item must parse on its own, and the rest is gathered as the skeleton.
    std::string skeleton;
    std::size_t itemCount = 0;
    pugi::xml_document piece;
    std::string pieceBuffer;
    const bool wellFormed = ItemWalk::Run(
        utf8Document,
        [&](const Range& range, const std::vector<Range>& cuts) {
            ++itemCount;
            return ParseItem(piece, utf8Document, range, cuts, pieceBuffer);
        },
        &skeleton);
    if (!wellFormed)
        return FeedFormat::NotUsable;

    // The declared encoding is not acted on: the text is UTF-8 by now whatever it says.
    pugi::xml_document xml;
    if (!ParsesAlone(xml, skeleton))
        return FeedFormat::NotUsable;
    const pugi::xml_node root = xml.document_element();
    const std::string_view rootName = root.name();
    FeedFormat format = FeedFormat::NotUsable;
    ChannelFields channel;
    std::optional<AtomNames> atomNames;
    std::string feedAuthor;
    std::string itemBase; // the base address around every item
    if (rootName == "rss" || rootName == "rdf:RDF") {
        const pugi::xml_node channelNode = root.child("channel");
        if (!channelNode)
            return FeedFormat::NotUsable;
        format = rootName == "rss" ? FeedFormat::Rss : FeedFormat::Rdf;
        channel = ReadRssChannel(channelNode, feedAddress);
        channel.iconUrl = RssIcon(channelNode, root, feedAddress);
        if (format == FeedFormat::Rss)
            TrimAll(channel);
        itemBase = BaseAt(format == FeedFormat::Rss ? channelNode : root, feedAddress);
    } else if ((atomNames = AtomNames::ForRoot(root))) {
        format = FeedFormat::Atom;
        channel = ReadAtomChannel(root, *atomNames, feedAddress);
        channel.iconUrl = AddressText(atomNames->Child(root, "icon"), feedAddress);
        if (Trimmed(channel.iconUrl).empty())
            channel.iconUrl = AddressText(atomNames->Child(root, "logo"), feedAddress);
        // An entry without its own author has the feed's.
        feedAuthor = atomNames->Person(atomNames->Child(root, "author"));
        itemBase = BaseAt(root, feedAddress);
    } else {
        return FeedFormat::NotUsable;
    }
    FinishTexts(channel);
    skeleton = std::string();
    xml.reset();
    onChannel(format, channel, itemCount);

    // Second walk: the items, a batch at a time.
    const std::size_t batchLimit = std::max<std::size_t>(batchSize, 1);
    std::vector<ItemFields> batch;
    batch.reserve(std::min(batchLimit, itemCount));
    bool stopped = false;
    ItemWalk::Run(utf8Document, [&](const Range& range, const std::vector<Range>& cuts) {
        if (!ParseItem(piece, utf8Document, range, cuts, pieceBuffer))
            return false; // the first walk parsed it already
        const pugi::xml_node element = piece.document_element();
        if (format == FeedFormat::Rss)
            batch.push_back(ReadRssFormatItem(element, itemBase));
        else if (format == FeedFormat::Rdf)
            batch.push_back(ReadRdfItem(element, itemBase));
        else
            batch.push_back(ReadAtomEntry(element, *atomNames, feedAuthor, itemBase));
        FinishTexts(batch.back());
        if (batch.size() < batchLimit)
            return true;
        stopped = !onItems(batch);
        batch.clear();
        return !stopped;
    });
    if (!stopped && !batch.empty())
        onItems(batch);
    return format;
}

std::pair<FeedFormat, ChannelFields> ReadFeedChannel(std::string_view utf8Document) {
    ChannelFields channel;
    const FeedFormat format = ReadFeedDocument(
        utf8Document, 1,
        [&](FeedFormat, const ChannelFields& read, std::size_t) { channel = read; },
        [](std::vector<ItemFields>&) { return false; });
    return {format, std::move(channel)};
}

std::string CharsetOfContentType(std::string_view contentType) {
    const std::string lower = LowerAscii(std::string(contentType));
    for (std::size_t at = lower.find(';'); at != std::string::npos; at = lower.find(';', at + 1)) {
        const std::size_t end = lower.find(';', at + 1);
        const std::string parameter =
            Trimmed(lower.substr(at + 1, end == std::string::npos ? end : end - at - 1));
        if (!parameter.starts_with("charset="))
            continue;
        std::string value = Trimmed(parameter.substr(8));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.find(value.front(), 1) - 1);
        return value;
    }
    return {};
}

bool LoadXmlDocument(pugi::xml_document& xml, std::string_view utf8Document, std::string* error) {
    // No parse_escapes: references are resolved by AppendDecoded. No parse_doctype: the
    // internal subset is skipped, so declared entities are never expanded. Whitespace-only
    // character data is kept, as it belongs to the text of the element around it.
    constexpr unsigned kOptions =
        pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_ws_pcdata;
    // The declared encoding is not acted on: the text is UTF-8 by now whatever it says.
    const pugi::xml_parse_result result =
        xml.load_buffer(utf8Document.data(), utf8Document.size(), kOptions, pugi::encoding_utf8);
    if (!result && error != nullptr)
        *error = std::string(result.description()) + " at offset " + std::to_string(result.offset);
    return static_cast<bool>(result);
}

std::string DecodeXmlReferences(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    AppendDecoded(out, raw);
    return out;
}

ParsedFeed ParseFeedDocument(std::string_view utf8Document) {
    ParsedFeed feed;
    feed.format = ReadFeedDocument(
        utf8Document, 1024,
        [&](FeedFormat, const ChannelFields& channel, std::size_t itemCount) {
            feed.channel = channel;
            feed.items.reserve(itemCount);
        },
        [&](std::vector<ItemFields>& batch) {
            std::ranges::move(batch, std::back_inserter(feed.items));
            return true;
        });
    return feed;
}
