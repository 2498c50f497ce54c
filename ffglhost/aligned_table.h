// Plain-text tables for terminals: columns padded to their widest cell, two spaces between them.
#pragma once

#include <string>
#include <vector>

namespace ffglhost {

// One line a row, each ending in a newline; the last column is not padded and no line ends in spaces.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows);

}  // namespace ffglhost
