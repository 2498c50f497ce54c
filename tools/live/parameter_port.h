// A running plug-in's parameters as the controller sees them: read back and written by FFGL index. The live
// host implements it around the instance; tests use a plain table.
#pragma once

#include "ffglhost/parameter_records.h"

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
};

}  // namespace live
