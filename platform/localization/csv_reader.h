// A CSV reader: fields split by a separator, rows by "\n", "\r\n" or "\r". A field that starts with a quote
// runs to the closing quote and may hold separators, line breaks and doubled quotes (read as one quote);
// a byte-order mark at the start is skipped; a line with nothing on it is no row.
//
// A malformed text (an unterminated quoted field, text after a closing quote, a quote inside an unquoted
// field) is refused as a whole, with the line where the fault is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavo::platform::localization {

struct CsvTable {
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;  // the line each row starts on, from 1
};

struct CsvReadResult {
    bool ok = false;
    CsvTable table;
    int errorLine = 0;
    std::string error;  // "line 3: ..." when refused
};

class CsvReader {
  public:
    CsvReader() = delete;
    static CsvReadResult ReadCSV(std::string_view text, char separator = ',');
};

}  // namespace kavo::platform::localization
