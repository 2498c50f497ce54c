// The uniforms a frame must leave in the two programs, derived on the CPU from the parameter values and the
// frame's clock facts by the renderer's formulas, and a comparison that names the component that differs.
#pragma once

#include "parameter_set.h"
#include "pass_uniforms.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace painttest {

struct FrameFacts {
    float dt = 0.0f;          // as the driver hands it over, before the renderer's own 0.1 limit
    bool restart = false;
    uint64_t frameIndex = 0;
    double beat = 0.0;
    float audioLow = 0.0f;
    int canvasWidth = 0;
    int canvasHeight = 0;
    float maxU = 1.0f;
    float maxV = 1.0f;
};

// The renderer's running state, advanced by one frame as the renderer must advance it.
struct RunningState {
    float flowTime = 0.0f;
    float pulseLevel = 0.0f;
};

FlowUniforms expectedFlowUniforms(const ParameterSet& p, const FrameFacts& frame, RunningState& state);
LookUniforms expectedLookUniforms(const ParameterSet& p, const FrameFacts& frame);

// Component by component within `relative` of the expected value (at least `relative` absolute): the
// CPU-side exp and pow may round differently from this test's by an ulp or two.
::testing::AssertionResult uniformsMatch(const FlowUniforms& got, const FlowUniforms& want, double relative = 1e-6);
::testing::AssertionResult uniformsMatch(const LookUniforms& got, const LookUniforms& want, double relative = 1e-6);

}  // namespace painttest
