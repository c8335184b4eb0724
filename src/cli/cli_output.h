#pragma once

#include <QString>

#include <initializer_list>
#include <variant>
#include <vector>

/// One cell of a printed row: a number or a text.
using Cell = std::variant<qint64, QString>;

/// Prints the rows of a listing on standard output: by default one line per row, cells
/// separated by tabs (tabs and line breaks inside a text become blanks, so a row stays one
/// line); with --json one JSON array of objects whose fields are named after the columns,
/// written as the rows come so a long listing is not held in memory.
class RowPrinter {
public:
    RowPrinter(std::vector<const char*> columns, bool json);
    RowPrinter(const RowPrinter&) = delete;
    RowPrinter& operator=(const RowPrinter&) = delete;
    /// Closes the array when `Finish` was not called, so the output stays one document.
    ~RowPrinter();

    /// Cells in the order of the columns.
    void Row(std::initializer_list<Cell> cells);
    /// Ends the listing; with --json an empty listing is "[]".
    void Finish();

private:
    std::vector<const char*> m_columns;
    bool m_json;
    bool m_first = true;
    bool m_finished = false;
};

/// `text` as a JSON string, quotes included.
[[nodiscard]] QString JsonString(const QString& text);
