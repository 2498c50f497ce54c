/*
 * Finds the looks of one folder and picks one for a command. listLookBank reads the folder once
 * into a name-sorted list, and chooseFromBank maps a number or a name onto an index of that list.
 * The caller must keep the same list between the two calls, or an index may point at a different
 * file.
 */
#include "tools/live/look_bank.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <strings.h>

namespace live {
namespace {

constexpr const char* kExtension = ".look";

// The name needs a stem before the extension: a file named only ".look" does not count, since the
// size must exceed the extension's length.
bool endsWithExtension(const std::string& name) {
    const size_t length = std::char_traits<char>::length(kExtension);
    return name.size() > length && name.compare(name.size() - length, length, kExtension) == 0;
}

// "%g" prints 2.5 as "2.5" and 3 as "3", so a problem message shows the number as the user typed
// it rather than as "3.000000".
std::string numberText(float number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
    return text;
}

}  // namespace

std::string lookBankFolder(const std::string& looksOption, const std::string& lookOption) {
    if (!looksOption.empty()) return looksOption;
    const size_t slash = lookOption.rfind('/');
    // A --look of "a.look" has no slash, so its folder is "."; "/a.look" gives "/" rather than an
    // empty string, and "x/y/a.look" gives "x/y".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : lookOption.substr(0, slash);
}

std::vector<BankLook> listLookBank(const std::string& folder) {
    std::vector<BankLook> bank;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.c_str()), closedir);
    // A folder that cannot be opened gives an empty bank, not an error.
    if (!directory) return bank;
    while (const dirent* entry = readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (!endsWithExtension(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat status {};
        // A folder or a broken link named *.look is no look.
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        bank.push_back({name.substr(0, name.size() - std::char_traits<char>::length(kExtension)), path});
    }
    // std::string's < compares bytes, so "B" sorts before "a"; the number keys follow this order.
    std::sort(bank.begin(), bank.end(), [](const BankLook& a, const BankLook& b) { return a.name < b.name; });
    return bank;
}

BankChoice chooseFromBank(const std::vector<BankLook>& bank, const CommandInput& input) {
    // Only the first nine entries, or fewer, are reachable by number; later ones only by name.
    const size_t numbered = std::min(bank.size(), kNumberedLooks);
    if (input.number) {
        const float number = *input.number;
        // With nine looks this rejects 2.5, 0 and 10; with a bank of three, 4 gives "no look 4
        // (looks 1 to 3)".
        if (number != std::floor(number) || number < 1.0f || number > static_cast<float>(numbered))
            return {std::nullopt, numbered == 0 ? "no numbered looks in the looks folder"
                                                : "no look " + numberText(number) + " (looks 1 to " +
                                                      std::to_string(numbered) + ")"};
        // Numbers count from 1: the number 1 picks index 0.
        return {static_cast<size_t>(number) - 1, {}};
    }
    std::string wanted = input.text.value_or("");
    if (endsWithExtension(wanted)) wanted.resize(wanted.size() - std::char_traits<char>::length(kExtension));
    // An exact match is tried over the whole bank before any case-insensitive one, so "Warm" and
    // "warm" both stay reachable.
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name == wanted) return {i, {}};
    for (size_t i = 0; i < bank.size(); ++i)
        if (strcasecmp(bank[i].name.c_str(), wanted.c_str()) == 0) return {i, {}};
    return {std::nullopt, "no look '" + wanted + "' in the looks folder"};
}

}  // namespace live
