// One host parameter as declared to the registry: what the host's metadata queries answer.
#pragma once

#include "ffgl/abi.h"
#include "ffgl/relaxed_float.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ffgl {

struct ParamDeclaration {
    std::string name;
    FFUInt32 type = kTypeStandard;
    FFUInt32 usage = kUsageStandard;
    float defaultValue = 0.0f;
    std::string defaultText;  // text and file parameters
    bool hasRange = false;
    RangeStruct range{0.0f, 1.0f};
    std::string group;
    std::vector<std::string> fileExtensions;

    // Option and buffer parameters. Buffer values arrive from the host (function 37) on any thread.
    std::vector<std::string> elementNames;
    std::unique_ptr<RelaxedFloat[]> elementValues;
    FFUInt32 elementCount = 0;

    // Flags raised on the render thread, collected by the host on its own thread.
    std::atomic<uint64_t> pendingEvents{0};

    bool isText() const { return type == kTypeText || type == kTypeFile; }
};

} // namespace ffgl
