// A parameter as a plug-in declares it, for the live tool's plain tests: visible, ungrouped, in a range.
#pragma once

#include "ffglhost/parameter_records.h"

#include <string>

namespace live_test {

inline ffglhost::ParameterRecord parameterRecord(FFUInt32 index, const std::string& name, FFUInt32 type,
                                                 float defaultValue, float minimum, float maximum) {
    ffglhost::ParameterRecord r;
    r.index = index;
    r.name = name;
    r.type = type;
    r.group = "";
    r.defaultFloat = defaultValue;
    r.range = RangeStruct{minimum, maximum};
    r.visibility = 1;
    return r;
}

}  // namespace live_test
