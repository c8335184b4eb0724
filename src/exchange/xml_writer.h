#pragma once

#include <QSaveFile>
#include <QString>

#include <string>
#include <string_view>

/// Appends stored text to an XML document being written, escaped so that the document is
/// well-formed whatever the text holds: bytes that are not UTF-8 become U+FFFD, characters XML
/// does not allow (control characters other than tab, line feed and carriage return; U+FFFE,
/// U+FFFF) are left out, "&", "<", ">" and, in attribute values, '"' are escaped. A carriage
/// return, and in attribute values a tab or line feed, is written as a character reference
/// so that the reader's line-end and blank normalisation gives it back unchanged.
void AppendXmlText(std::string& out, std::string_view text);
void AppendXmlAttribute(std::string& out, std::string_view name, std::string_view value);

/// Appends `<name>text</name>`.
void AppendXmlElement(std::string& out, std::string_view name, std::string_view text);

/// A file written through a temporary file beside it that takes the file's place only when
/// everything was written: a failed or cancelled export leaves any earlier file of that name
/// as it was and no partial file behind.
class ExchangeFileWriter {
public:
    explicit ExchangeFileWriter(const QString& path);

    /// False when the temporary file cannot be created; `Error()` says why.
    bool Open();
    /// The text not yet written; append to it and call `WriteIfFull` now and then.
    std::string& Buffer() { return m_buffer; }
    /// Writes the buffer once it has grown large. False on a write failure.
    bool WriteIfFull();
    /// Writes the rest and puts the file in place. False on failure, which leaves no file.
    bool Commit();
    /// Drops the temporary file; an existing file of the name stays as it was.
    void Cancel();
    /// The failure as the file layer states it, prefixed with the path.
    [[nodiscard]] QString Error() const;

private:
    bool writeBuffer();

    QSaveFile m_file;
    std::string m_buffer;
    QString m_error;
};
