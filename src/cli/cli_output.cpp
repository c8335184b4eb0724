/*
 * Formats listing rows for standard output, either as tab-separated lines or as a JSON array
 * written one object at a time. JsonString escapes texts for the JSON form, and OneLine flattens
 * them for the tab form. RowPrinter uses m_first to choose between opening the array and adding a
 * separator. It uses m_finished so the closing bracket is written once, whether Finish is called
 * directly or from the destructor.
 */
#include "cli/cli_output.h"

#include "cli/cli_context.h"

namespace {

// Turns each tab, newline and carriage return into a blank, so a text cannot split the row or
// shift the columns. Other control characters pass through.
QString OneLine(QString text) {
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

} // namespace

QString JsonString(const QString& text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'\n':
            quoted += QStringLiteral("\\n");
            break;
        case u'\r':
            quoted += QStringLiteral("\\r");
            break;
        case u'\t':
            quoted += QStringLiteral("\\t");
            break;
        default:
            // Line and paragraph separators are valid JSON but break JavaScript readers.
            if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                quoted += QStringLiteral("\\u%1").arg(static_cast<uint>(c.unicode()), 4, 16,
                                                      QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

RowPrinter::RowPrinter(std::vector<const char*> columns, bool json)
    : m_columns(std::move(columns)), m_json(json) {}

RowPrinter::~RowPrinter() {
    Finish();
}

void RowPrinter::Row(std::initializer_list<Cell> cells) {
    QTextStream& out = Out();
    if (!m_json) {
        bool first = true;
        for (const Cell& cell : cells) {
            if (!first)
                out << '\t';
            first = false;
            if (const auto* number = std::get_if<qint64>(&cell))
                out << *number;
            else
                out << OneLine(std::get<QString>(cell));
        }
        out << '\n';
        return;
    }
    // The first JSON row opens the array. Each later row first puts a comma after the previous
    // object, so no trailing comma is ever written.
    out << (m_first ? "[\n  {" : ",\n  {");
    m_first = false;
    std::size_t column = 0;
    for (const Cell& cell : cells) {
        if (column > 0)
            out << ", ";
        // Field names come from m_columns by position and are not escaped. If a row has more cells
        // than there are columns, at() throws.
        out << '"' << m_columns.at(column++) << "\": ";
        if (const auto* number = std::get_if<qint64>(&cell))
            out << *number;
        else
            out << JsonString(std::get<QString>(cell));
    }
    out << '}';
}

void RowPrinter::Finish() {
    if (m_finished)
        return;
    m_finished = true;
    // If m_first is still true, no row was written and the output is an empty array. The tab form
    // has nothing to close.
    if (m_json)
        Out() << (m_first ? "[]\n" : "\n]\n");
}
