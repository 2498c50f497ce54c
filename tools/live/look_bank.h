// The looks a performer recalls by number: the *.look files of one folder in name order, the first nine on the
// number keys. Listed once at the start (and again after a save), so that a key always means the same file.
#pragma once

#include "tools/live/command_table.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace live {

struct BankLook {
    std::string name;  // the file name without ".look"
    std::string path;
};

constexpr size_t kNumberedLooks = 9;

// The folder a session's looks come from: --looks, else --look's folder, else the current one.
std::string lookBankFolder(const std::string& looksOption, const std::string& lookOption);

// The folder's *.look files (regular files only), sorted by name byte for byte; empty when it cannot be read.
std::vector<BankLook> listLookBank(const std::string& folder);

// The look a command names: a number 1–9 (the numbered ones), or a name with or without ".look" (exact, else
// ignoring case). The reason in one line when there is none.
struct BankChoice {
    std::optional<size_t> index;
    std::string problem;
};
BankChoice chooseFromBank(const std::vector<BankLook>& bank, const CommandInput& input);

}  // namespace live
