// Where rendered frames go. A sink that is destroyed without finish() leaves nothing behind.
#pragma once

#include <cstdint>
#include <vector>

namespace toolkit {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Frames arrive in order, rows in GL order (bottom row first), width × height × 4 bytes.
    virtual void write(int64_t index, const std::vector<uint8_t>& rgba) = 0;
    // Completes the output and puts it in place; throws ToolError.
    virtual void finish() = 0;
};

}  // namespace toolkit
