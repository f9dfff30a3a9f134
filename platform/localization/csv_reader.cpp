/*
 * Splits a text into rows of fields in one forward pass, counting lines as it goes so that rows
 * and errors can name them. Each turn of the main loop reads one field, quoted or plain, and then
 * the separator or line break after it. The endRow lambda is the one place that stores a row,
 * which keeps the table's rows and lines the same length. The first fault returns a fresh result
 * with no rows.
 */
#include "platform/localization/csv_reader.h"

namespace kavo::platform::localization {

namespace {

CsvReadResult Refuse(int line, std::string_view reason) {
    CsvReadResult r;
    r.errorLine = line;
    r.error = "line " + std::to_string(line) + ": " + std::string(reason);
    return r;
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

CsvReadResult CsvReader::ReadCSV(std::string_view text, char separator) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    CsvReadResult result;
    std::vector<std::string> row;
    std::string field;
    int line = 1;
    int rowLine = 1;
    bool rowHasContent = false;  // a line with nothing on it is no row
    size_t i = 0;
    const size_t n = text.size();

    auto endRow = [&] {
        if (rowHasContent) {
            // The last field of a row has no separator after it, so it is still pending here. The
            // text "a," thus gives two fields, "a" and an empty one.
            row.push_back(std::move(field));
            result.table.rows.push_back(std::move(row));
            result.table.lines.push_back(rowLine);
        }
        row.clear();
        field.clear();
        rowHasContent = false;
    };

    while (i < n) {
        // At the start of a field.
        if (!rowHasContent) rowLine = line;
        if (text[i] == '"') {
            // Set even for an empty pair of quotes, so a line holding only "" is a row with one
            // empty field.
            rowHasContent = true;
            const int startLine = line;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = text[i];
                if (c == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // A "\r\n" inside quotes counts as one line, at its "\n"; both characters stay in
                // the field.
                if (c == '\n' || (c == '\r' && !(i + 1 < n && text[i + 1] == '\n'))) ++line;
                field += c;
                ++i;
            }
            if (!closed) return Refuse(startLine, "a quoted field is not closed");
            if (i < n && text[i] != separator && !IsLineBreak(text[i]))
                return Refuse(line, "text after the closing quote of a field");
        } else {
            while (i < n && text[i] != separator && !IsLineBreak(text[i])) {
                if (text[i] == '"') return Refuse(line, "a quote inside an unquoted field");
                field += text[i];
                ++i;
            }
            if (!field.empty()) rowHasContent = true;
        }
        if (i >= n) break;
        if (text[i] == separator) {
            rowHasContent = true;
            row.push_back(std::move(field));
            field.clear();
            ++i;
            continue;
        }
        // A line break ends the row.
        i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        endRow();
        ++line;
    }
    // Stores a last row that has no line break after it; after a final line break this adds
    // nothing.
    endRow();
    result.ok = true;
    return result;
}

}  // namespace kavo::platform::localization
