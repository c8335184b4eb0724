/*
 * Escapes text for XML and writes exchange files through a memory buffer and a save file.
 * `AppendEscaped` walks the text once: it escapes the ASCII characters XML treats specially, drops
 * control characters, and copies multi-byte UTF-8 sequences whole once `Utf8SequenceLength`
 * accepts them. `ExchangeFileWriter` expects `Open`, then appends to `Buffer` with calls to
 * `WriteIfFull`, then `Commit` or `Cancel`.
 */
#include "exchange/xml_writer.h"

#include "core/language.h"
#include "core/utf8.h"

namespace {

// Appended once for every byte that begins no valid sequence.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// 262144 bytes; below this, `WriteIfFull` keeps the text in memory.
constexpr std::size_t kWriteThreshold = 256 * 1024;

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        const auto byte = static_cast<unsigned char>(c);
        // ASCII bytes are whole characters on their own, so they are handled one at a time.
        if (byte < 0x80) {
            ++pos;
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
            // Attribute values are always delimited by double quotes, so only those quotes need
            // escaping there and an apostrophe never does.
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\n':
                out += attribute ? "&#10;" : "\n";
                break;
            case '\t':
                out += attribute ? "&#9;" : "\t";
                break;
            default:
                if (byte >= 0x20)
                    out += c;
                // Other control characters cannot be written in XML 1.0 at all.
            }
            continue;
        }
        // A length of 0 means the bytes at `pos` form no valid sequence.
        const std::size_t length = Utf8SequenceLength(text.substr(pos));
        if (length == 0) {
            out += kReplacementCharacter;
            // Advancing by a single byte means, for example, that two stray continuation bytes
            // give two replacement characters.
            ++pos;
            continue;
        }
        const std::string_view sequence = text.substr(pos, length);
        // U+FFFE and U+FFFF are not XML characters.
        if (sequence != "\xEF\xBF\xBE" && sequence != "\xEF\xBF\xBF")
            out += sequence;
        // Advances even when the sequence was dropped.
        pos += length;
    }
}

} // namespace

void AppendXmlText(std::string& out, std::string_view text) {
    AppendEscaped(out, text, false);
}

void AppendXmlAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value, true);
    out += '"';
}

void AppendXmlElement(std::string& out, std::string_view name, std::string_view text) {
    out += '<';
    out += name;
    out += '>';
    AppendEscaped(out, text, false);
    out += "</";
    out += name;
    out += ">\n";
}

ExchangeFileWriter::ExchangeFileWriter(const QString& path) : m_file(path) {}

bool ExchangeFileWriter::Open() {
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    m_error = m_file.errorString();
    return false;
}

// An empty buffer skips the write and succeeds. On failure the buffer is kept and the error
// recorded.
bool ExchangeFileWriter::writeBuffer() {
    const qint64 size = static_cast<qint64>(m_buffer.size());
    if (size > 0 && m_file.write(m_buffer.data(), size) != size) {
        m_error = m_file.errorString();
        return false;
    }
    m_buffer.clear();
    return true;
}

bool ExchangeFileWriter::WriteIfFull() {
    // Short-circuits: below the threshold nothing is written and the result is true.
    return m_buffer.size() < kWriteThreshold || writeBuffer();
}

bool ExchangeFileWriter::Commit() {
    // A failed final write cancels first, so the commit cannot put a partial file in place.
    if (!writeBuffer()) {
        Cancel();
        return false;
    }
    if (m_file.commit())
        return true;
    m_error = m_file.errorString();
    return false;
}

void ExchangeFileWriter::Cancel() {
    // The temporary file goes when the QSaveFile does, uncommitted.
    m_file.cancelWriting();
}

QString ExchangeFileWriter::Error() const {
    // The arguments are the file name and then the recorded error, which is empty if no failure
    // was recorded.
    return translate("LNG_Exchange_CannotWrite").arg(m_file.fileName(), m_error);
}
