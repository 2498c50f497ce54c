// A full set of the effect's parameter values by row, in parameter units.
#pragma once

#include "effect/morvanith_params.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace painttest {

struct ParameterSet {
    std::array<float, morvanith::kRowCount> values{};
    float operator[](morvanith::Row row) const { return values[std::size_t(row)]; }
    ParameterSet with(std::vector<std::pair<morvanith::Row, float>> changes) const;
};

// Nothing moves or changes colour: "Custom" style, no flow, no moves, no refresh, grain, fade or relief,
// neutral grading, full dry/wet and opacity, no beat reveal or audio, "Normal 960".
ParameterSet stillParameters();

}  // namespace painttest
