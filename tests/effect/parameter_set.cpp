/*
 * Builds parameter sets by copy: stillParameters raises six rows over an all-zero set, and with
 * overwrites chosen rows of a copy.
 */
#include "parameter_set.h"

namespace painttest {

using namespace morvanith;

ParameterSet ParameterSet::with(std::vector<std::pair<Row, float>> changes) const {
    ParameterSet changed = *this;
    // Changes apply in order, so a row listed twice keeps its last value.
    for (const auto& [row, value] : changes) changed.values[size_t(row)] = value;
    return changed;
}

ParameterSet stillParameters() {
    ParameterSet p;
    p.values[kFlowScale] = 2.2f;
    p.values[kSaturation] = 1.0f;
    p.values[kContrast] = 1.0f;
    p.values[kDryWet] = 1.0f;
    p.values[kQuality] = 1.0f;
    p.values[kFxOpacity] = 1.0f;
    return p;
}

}  // namespace painttest
