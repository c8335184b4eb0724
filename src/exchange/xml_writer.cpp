#include "exchange/xml_writer.h"

#include "core/language.h"

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::size_t kWriteThreshold = 256 * 1024;

/// Length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const auto continuation = [&](std::size_t i, unsigned char low = 0x80,
                                  unsigned char high = 0xBF) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        const auto byte = static_cast<unsigned char>(c);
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
        const std::size_t length = Utf8SequenceLength(text.substr(pos));
        if (length == 0) {
            out += kReplacementCharacter;
            ++pos;
            continue;
        }
        const std::string_view sequence = text.substr(pos, length);
        // U+FFFE and U+FFFF are not XML characters.
        if (sequence != "\xEF\xBF\xBE" && sequence != "\xEF\xBF\xBF")
            out += sequence;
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
    return m_buffer.size() < kWriteThreshold || writeBuffer();
}

bool ExchangeFileWriter::Commit() {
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
    return translate("LNG_Exchange_CannotWrite").arg(m_file.fileName(), m_error);
}
