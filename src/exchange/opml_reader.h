#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading an OPML subscription list. Pure functions apart from reading the file: no database.

/// One outline of an OPML body, texts in UTF-8 with references resolved.
struct OpmlOutline {
    /// The "title" attribute, or "text" where the title is missing or empty: lists written by
    /// most readers carry only "text".
    std::string title;
    std::string language, description, htmlUrl;
    /// The feed's address, surrounding blanks removed. Empty for a folder.
    std::string xmlUrl;
    /// Title of the nearest enclosing outline that is a folder; empty at the top level.
    std::string folder;
    /// 0 for an outline directly in the body, 1 inside one folder, and so on.
    int depth = 0;
    /// Whether outlines are nested inside this one.
    bool hasChildren = false;

    [[nodiscard]] bool IsFeed() const { return !xmlUrl.empty(); }
    /// An outline without an address that holds others.
    [[nodiscard]] bool IsFolder() const { return xmlUrl.empty() && hasChildren; }
};

struct OpmlDocument {
    /// The text of head/title; empty when the file has none.
    std::string title;
    /// Every outline of the body in document order, nested ones right after their folder.
    std::vector<OpmlOutline> outlines;

    [[nodiscard]] int FeedCount() const;
};

/// Either the document or a message saying why nothing could be read.
struct OpmlReadResult {
    std::optional<OpmlDocument> document;
    QString error;
};

/// Limits that keep a hostile file from costing unbounded time or memory. A file beyond one
/// is refused as a whole, so an import never stops half-way for this reason.
inline constexpr qint64 kMaxOpmlFileBytes = 16 * 1024 * 1024;
inline constexpr int kMaxOpmlOutlines = 20000;
inline constexpr int kMaxOpmlDepth = 100;

/// Reads an OPML document from its bytes. The charset comes from the document as XML says
/// (DecodeXmlDocument); it is parsed by the feed reader's XML rules (no DTD, no entity
/// expansion). A document that is not XML, whose root is not "opml", or that lies beyond the
/// limits gives an error. A missing head, title or body reads as empty.
[[nodiscard]] OpmlReadResult ReadOpml(std::string_view bytes);

/// Reads the file at `path`; a file that cannot be read or is larger than kMaxOpmlFileBytes
/// gives an error naming it.
[[nodiscard]] OpmlReadResult ReadOpmlFile(const QString& path);

/// The heading the import shows above the list: "title   (N feeds)".
[[nodiscard]] QString OpmlHeading(const OpmlDocument& document);
