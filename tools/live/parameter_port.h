// A running plug-in's parameters as the controller sees them: read back and written by FFGL index. The live
// host implements it around the instance; tests use a plain table.
#pragma once

#include "ffglhost/parameter_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace live {

class ParameterPort {
public:
    virtual ~ParameterPort() = default;
    // The parameters as the instance describes them now.
    virtual const std::vector<ffglhost::ParameterRecord>& records() const = 0;
    virtual float value(FFUInt32 index) const = 0;
    virtual const std::string& text(FFUInt32 index) const = 0;
    virtual const std::string& display(FFUInt32 index) const = 0;
    virtual void setValue(FFUInt32 index, float value) = 0;
    virtual void setText(FFUInt32 index, const std::string& text) = 0;
    // Writes are numbered from 1 as they are made. A port that hands them to a plug-in running elsewhere
    // says how far they went: the last one made, and the last one a finished frame of the plug-in has seen.
    virtual uint64_t writesMade() const { return 0; }
    virtual uint64_t writesSeen() const { return 0; }
};

}  // namespace live
