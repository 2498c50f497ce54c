/*
 * Builds the table in two passes. The first finds each column's widest cell across rows of any
 * length. The second pads every cell except a row's last to that width and joins cells with two
 * spaces.
 */
#include "ffglhost/aligned_table.h"

#include <algorithm>

namespace ffglhost {

std::string alignedTable(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t column = 0; column < row.size(); ++column) {
            std::string cell = row[column];
            if (column + 1 < row.size()) cell.resize(widths[column], ' ');
            line += (column == 0 ? "" : "  ") + cell;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

}  // namespace ffglhost
