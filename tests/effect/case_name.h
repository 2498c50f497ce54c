// GoogleTest wants parameterised case names made of letters, digits and underscores.
#pragma once

#include <cctype>
#include <string>

namespace painttest {

inline std::string caseName(const char* description) {
    std::string name;
    for (const char* at = description; *at; ++at)
        name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
    return name;
}

}  // namespace painttest
