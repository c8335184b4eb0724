/*
 * Reads an OPML subscription list into a flat list of outlines in document order. ReadOpmlFile
 * reads at most one byte past the size limit and hands the bytes to ReadOpml. ReadOpml checks the
 * size, decodes the charset, parses the text, checks the root element, takes the head's title and
 * passes the body to ReadOutlines. ReadOutlines walks the outline tree with an explicit stack,
 * reads each outline's attributes through Attribute, which falls back to a name in other letter
 * case, and records the enclosing folder and the depth. A limit passed or a parse failure gives a
 * translated message and no document.
 */
#include "exchange/opml_reader.h"

#include "core/language.h"
#include "exchange/xml_charset.h"
#include "retrieval/feed_document.h"

#include <QFile>
#include <pugixml.hpp>

#include <algorithm>

namespace {

// Every byte up to 32 counts as blank: the space and all control characters, tab and line breaks
// included. Bytes of UTF-8 sequences lie above 127 and never match.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Drops leading and trailing blanks. For a text of blanks only, the first non-blank lies at or
// after the last one, so the result is empty: "  a " gives "a" and "   " gives "".
std::string Trimmed(std::string text) {
    const auto first = std::ranges::find_if_not(text, IsBlank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
    return first >= last ? std::string() : std::string(first, last);
}

// Only ASCII letters are folded, and ranges::equal also requires equal lengths, so "xmlURL"
// matches "xmlUrl" while letters outside ASCII must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

/// An attribute by its exact name, or else by the same name in other letter case ("xmlURL",
/// "xmlurl"), which some older writers use.
std::string Attribute(pugi::xml_node element, const char* name) {
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute) {
        // Reached only when the exact name is absent. The first attribute that matches regardless
        // of case wins; when none matches, the empty attribute yields an empty value.
        for (const pugi::xml_attribute candidate : element.attributes()) {
            if (SameIgnoringCase(candidate.name(), name)) {
                attribute = candidate;
                break;
            }
        }
    }
    // Entity and character references in the value are resolved here through DecodeXmlReferences.
    return DecodeXmlReferences(attribute.value());
}

/// All character data of an element (the head's title).
std::string ElementText(pugi::xml_node element) {
    std::string raw;
    // Only direct children count, so text inside nested elements is skipped. Character data has
    // its references resolved, while CDATA sections are taken as written.
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata)
            raw += DecodeXmlReferences(child.value());
        else if (child.type() == pugi::node_cdata)
            raw += child.value();
    }
    return raw;
}

OpmlOutline ReadOutline(pugi::xml_node element) {
    OpmlOutline outline;
    outline.title = Attribute(element, "title");
    // A title of blanks only counts as missing and is replaced by "text". A non-blank title is
    // kept untrimmed.
    if (Trimmed(outline.title).empty())
        outline.title = Attribute(element, "text");
    outline.language = Attribute(element, "language");
    outline.description = Attribute(element, "description");
    // Only the address is trimmed, so an address of blanks becomes empty and the outline is then
    // not a feed.
    outline.xmlUrl = Trimmed(Attribute(element, "xmlUrl"));
    outline.htmlUrl = Attribute(element, "htmlUrl");
    return outline;
}

bool IsOutline(pugi::xml_node node) {
    return node.type() == pugi::node_element && std::string_view(node.name()) == "outline";
}

// Skips text, comments and elements of other names between outlines. Gives a null node when no
// outline follows.
pugi::xml_node NextOutlineSibling(pugi::xml_node node) {
    for (node = node.next_sibling(); node && !IsOutline(node); node = node.next_sibling()) {
    }
    return node;
}

pugi::xml_node FirstOutlineChild(pugi::xml_node node) {
    pugi::xml_node child = node.first_child();
    // Returns the first child when it is an outline, else the next outline after it, or a null
    // node when there are no children.
    return child && !IsOutline(child) ? NextOutlineSibling(child) : child;
}

// Without a detail the translated text is returned as is, so only messages that carry a detail go
// through arg.
QString Message(const char* key, const QString& detail = {}) {
    const QString text = translate(key);
    return detail.isEmpty() ? text : text.arg(detail);
}

/// Walks the outlines depth first without recursion: a hostile file may nest them
/// thousands deep.
std::optional<QString> ReadOutlines(pugi::xml_node body, std::vector<OpmlOutline>& outlines) {
    // For each level above the current outline, path holds the outline that was entered and the
    // folder that was current before entering it, so climbing back out restores the outer folder.
    struct Level {
        pugi::xml_node node;
        std::string folder; // the folder the outlines of this level are in
    };
    std::vector<Level> path;
    pugi::xml_node node = FirstOutlineChild(body);
    std::string folder;
    while (node) {
        // Checked before each outline is added, so a body of exactly 20,000 outlines is read whole
        // and a 20,001st refuses the whole file.
        if (static_cast<int>(outlines.size()) >= kMaxOpmlOutlines)
            return Message("LNG_Exchange_OpmlTooManyOutlines", QString::number(kMaxOpmlOutlines));
        OpmlOutline outline = ReadOutline(node);
        outline.folder = folder;
        outline.depth = static_cast<int>(path.size());
        // An outline without an address counts here as a folder for its children. The title is
        // copied because the outline is moved into the list on the next line.
        const bool isFolder = !outline.IsFeed();
        const std::string title = outline.title;
        outlines.push_back(std::move(outline));

        if (const pugi::xml_node child = FirstOutlineChild(node)) {
            outlines.back().hasChildren = true;
            // The child would sit at depth path.size() + 1, so depths 0 through 99 are accepted;
            // an outline at depth 99 that has children refuses the file.
            if (static_cast<int>(path.size()) + 1 >= kMaxOpmlDepth)
                return Message("LNG_Exchange_OpmlTooDeep", QString::number(kMaxOpmlDepth));
            path.push_back({node, folder});
            // Outlines inside a feed outline stay in the folder around it.
            if (isFolder)
                folder = Trimmed(title);
            node = child;
            continue;
        }
        // No children: try the next outline sibling. When a level has none left, climb to the
        // outline that was entered and try its sibling, restoring that level's folder, until one
        // is found or the top level is done.
        node = NextOutlineSibling(node);
        while (!node && !path.empty()) {
            node = NextOutlineSibling(path.back().node);
            folder = std::move(path.back().folder);
            path.pop_back();
        }
    }
    // No error: every outline of the body is in the list.
    return std::nullopt;
}

} // namespace

int OpmlDocument::FeedCount() const {
    // Folders and outlines with neither address nor children are not counted, only outlines with a
    // non-empty address.
    return static_cast<int>(std::ranges::count_if(outlines, &OpmlOutline::IsFeed));
}

OpmlReadResult ReadOpml(std::string_view bytes) {
    // Checked on the bytes given, so a file read one byte past its size is still caught here. The
    // message gives the limit in MiB: 16 * 1024 * 1024 / (1024 * 1024) = 16.
    if (static_cast<qint64>(bytes.size()) > kMaxOpmlFileBytes)
        return {std::nullopt, Message("LNG_Exchange_OpmlTooLarge",
                                      QString::number(kMaxOpmlFileBytes / (1024 * 1024)))};
    const std::string text = DecodeXmlDocument(bytes);
    pugi::xml_document xml;
    std::string parseError;
    if (!LoadXmlDocument(xml, text, &parseError))
        return {std::nullopt, Message("LNG_Exchange_NotXml", QString::fromStdString(parseError))};
    const pugi::xml_node root = xml.document_element();
    // With no root element the name is empty and fails this test; the message then shows "-" in
    // place of a name.
    if (std::string_view(root.name()) != "opml") {
        const QString found = root ? QString::fromUtf8(root.name()) : QStringLiteral("-");
        return {std::nullopt, Message("LNG_Exchange_NotOpml", found)};
    }
    OpmlDocument document;
    // In pugixml, child() of a missing element is a null node with no children, so a missing head
    // or title reads as an empty title and a missing body as no outlines.
    document.title = Trimmed(ElementText(root.child("head").child("title")));
    if (const std::optional<QString> error = ReadOutlines(root.child("body"), document.outlines))
        return {std::nullopt, *error};
    return {std::move(document), {}};
}

OpmlReadResult ReadOpmlFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, translate("LNG_Exchange_CannotRead").arg(path, file.errorString())};
    // Refused by its reported size before anything is read.
    if (file.size() > kMaxOpmlFileBytes)
        return {std::nullopt, Message("LNG_Exchange_OpmlTooLarge",
                                      QString::number(kMaxOpmlFileBytes / (1024 * 1024)))};
    // One byte past the size, so that a file that grows meanwhile is still refused when it
    // passes the limit; a file of unknown size is read up to the limit.
    const QByteArray bytes = file.read(file.size() > 0 ? file.size() + 1 : kMaxOpmlFileBytes + 1);
    // A read error after a successful open is reported with the path, like a failed open.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, translate("LNG_Exchange_CannotRead").arg(path, file.errorString())};
    return ReadOpml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString OpmlHeading(const OpmlDocument& document) {
    // For example a title "News" and 12 feed outlines give "News   (12 feeds)".
    return QString::fromStdString(document.title) + QStringLiteral("   (") +
           QString::number(document.FeedCount()) + QStringLiteral(" feeds)");
}
