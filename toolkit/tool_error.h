// The one kind of failure a tool reports: a sentence for the user, printed on one line.
#pragma once

#include <stdexcept>
#include <string>

namespace toolkit {

class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace toolkit
