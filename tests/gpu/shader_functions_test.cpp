// The shared shader functions, evaluated by the GPU through a program built like every other one, against the
// CPU reference in shader_functions_reference.cpp.
#include "gl_fixture.h"
#include "shader_functions_reference.h"

#include "gpu/output.h"
#include "gpu/shader_program.h"
#include "gpu/texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace gputest {
namespace {

using Args = std::array<float, 4>;
using Result = std::array<float, 4>;

// One argument record per pixel; uFunction picks the function, the results fill the channels from red on.
constexpr const char* kEvaluatorBody = R"glsl(
uniform sampler2D uArgs;
uniform int uFunction;
in vec2 vUV;
out vec4 oCol;
void main()
{
    vec4 a = texelFetch(uArgs, ivec2(gl_FragCoord.xy), 0);
    vec4 r = vec4(0.0);
    if (uFunction == 0) r.x = h11(a.x);
    else if (uFunction == 1) r.x = h21(a.xy);
    else if (uFunction == 2) r.xy = h22(a.xy);
    else if (uFunction == 3) r.xyz = h31(a.x);
    else if (uFunction == 4) r.x = vnoise(a.xy);
    else if (uFunction == 5) r.x = pnoise(a.xy, a.z);
    else if (uFunction == 6) r.x = fbm(a.xy);
    else if (uFunction == 7) r.x = pfbm(a.xy, a.z);
    else if (uFunction == 8) r.xyz = hsv2rgb(a.xyz);
    else if (uFunction == 9) r.x = luma(a.xyz);
    else if (uFunction == 10) r.x = aastep(a.y, a.x);
    else if (uFunction == 11) r.x = band(a.x, a.y, a.z);
    oCol = r + vec4(vUV, 0.0, 0.0) * 0.0;
}
)glsl";

constexpr GLsizei kGridSide = 16;  // 256 arguments per function
constexpr size_t kSamples = size_t(kGridSide) * kGridSide;

class ShaderFunctionsTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        std::string diagnostics;
        ASSERT_TRUE(gpu::buildProgram(program, kEvaluatorBody, &diagnostics)) << diagnostics;
        gpu::createFullscreenVao(vertexArray);
        ASSERT_TRUE(target.ensure(kGridSide, kGridSide, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    }
    void TearDown() override {
        program.release();
        gpu::releaseFullscreenVao(vertexArray);
        target.release();
        arguments.release();
        GLTest::TearDown();
    }

    std::vector<Result> evaluate(int function, const std::vector<Args>& args) {
        EXPECT_EQ(args.size(), kSamples);
        if (!arguments.create(kGridSide, kGridSide, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, args.data(), GL_RGBA,
                              GL_FLOAT)) {
            ADD_FAILURE() << "argument texture";
            return {};
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kGridSide, kGridSide);
        glDisable(GL_BLEND);
        glUseProgram(program.id);
        gpu::bindTexture(0, arguments.id);
        glUniform1i(program.uniform("uArgs"), 0);
        glUniform1i(program.uniform("uFunction"), function);
        gpu::drawFullscreen(vertexArray);
        glUseProgram(0);
        const std::vector<float> flat = readFramebufferFloat(target.fbo, kGridSide, kGridSide);
        std::vector<Result> results(kSamples);
        for (size_t sample = 0; sample < kSamples; ++sample)
            std::copy_n(flat.begin() + long(sample * 4), 4, results[sample].begin());
        return results;
    }

    gpu::ShaderProgram program;
    GLuint vertexArray = 0;
    gpu::RenderTarget target;
    gpu::Texture arguments;
};

// Grids of exactly representable arguments. Integer and half-integer lattice points keep the noise weights
// exact (the smoothed fraction of 0 or 0.5 is 0 or 0.5), so only the hashes themselves can disagree.
std::vector<Args> line(float start, float step, float z = 0.0f) {
    std::vector<Args> args;
    for (size_t index = 0; index < kSamples; ++index) args.push_back({start + step * float(index), 0.0f, z, 0.0f});
    return args;
}

std::vector<Args> grid(float start, float step, float z = 0.0f) {
    std::vector<Args> args;
    for (GLsizei row = 0; row < kGridSide; ++row)
        for (GLsizei column = 0; column < kGridSide; ++column)
            args.push_back({start + step * float(column), start + step * float(row), z, 0.0f});
    return args;
}

// Why the tolerances differ:
// - A hash ends in fract((a + b) * c) with a, b, c = q + d, where d = dot(q, q.yzx + 33.33) lies below 104.
//   The GPU may fuse the dot product's multiplies and adds or sum it in another order, which moves d by an
//   ulp or two (7.6e-6 each). Through the product, whose derivative in d is up to about 300, and the
//   rounding of sums and product near 20000 (ulp 2e-3), that becomes up to about 7e-3 per ulp of d, seen
//   here as 6e-3. 1.5e-2 allows two ulps and is still far below the spread of a hash over [0, 1).
// - Noise and noise sums are mixes of hashes with weights summing to at most 1, so they inherit the hash
//   tolerance, but only where no hash they use sits within that tolerance of the wrap from 1 back to 0:
//   there a GPU value of 0.999 against a formula value of 0.001 is agreement for a hash but a jump for the
//   noise. Their arguments are therefore lattice points picked to stay clear of the wrap (stableLattice).
// - The colour and step helpers have no amplifying step: a few ulps of values up to 1.
constexpr float kHashTolerance = 1.5e-2f;
constexpr float kPlainTolerance = 1e-5f;

bool clearOfWrap(float hash) { return hash > kHashTolerance && hash < 1.0f - kHashTolerance; }

bool cornersClearOfWrap(float x0, float x1, float y0) {
    using reference::h21;
    return clearOfWrap(h21({x0, y0})) && clearOfWrap(h21({x1, y0})) && clearOfWrap(h21({x0, y0 + 1.0f})) &&
           clearOfWrap(h21({x1, y0 + 1.0f}));
}

// A coordinate computed on the GPU may round to the other side of a lattice line when it lies within a few
// ulps of one; exact lattice values (fraction 0) are safe because nothing was computed.
bool clearOfLatticeLines(float coordinate) {
    const float fraction = reference::fract(coordinate);
    return fraction == 0.0f || (fraction > 1e-3f && fraction < 1.0f - 1e-3f);
}

bool vnoiseStable(reference::Vec2 p) {
    const float x = std::floor(p.x);
    return clearOfLatticeLines(p.x) && clearOfLatticeLines(p.y) && cornersClearOfWrap(x, x + 1.0f, std::floor(p.y));
}

bool pnoiseStable(reference::Vec2 p, float period) {
    const float x = std::floor(p.x);
    return cornersClearOfWrap(reference::mod(x, period), reference::mod(x + 1.0f, period), std::floor(p.y));
}

bool fbmStable(reference::Vec2 p) {
    for (int octave = 0; octave < 4; ++octave) {
        if (!vnoiseStable(p)) return false;
        p = {p.x * 2.03f + 17.1f, p.y * 2.03f + 17.1f};
    }
    return true;
}

bool pfbmStable(reference::Vec2 p, float period) {
    for (int octave = 0; octave < 3; ++octave, p = {p.x * 2.0f, p.y * 2.0f}, period *= 2.0f)
        if (!pnoiseStable(p, period)) return false;
    return true;
}

// The first kSamples half-integer lattice points, row by row from `start`, that the predicate accepts.
std::vector<Args> stableLattice(float start, float z, const std::function<bool(const Args&)>& stable) {
    std::vector<Args> args;
    for (int row = 0; row < 200 && args.size() < kSamples; ++row)
        for (int column = 0; column < 40 && args.size() < kSamples; ++column) {
            const Args candidate = {start + 0.5f * float(column), start + 0.5f * float(row), z, 0.0f};
            if (stable(candidate)) args.push_back(candidate);
        }
    return args;
}

// Hue from -0.25 to 1.16 in steps of 3/32, so every sector, its edges and the wrap of hue appear; saturation
// and value in thirds.
std::vector<Args> colours() {
    std::vector<Args> args;
    for (size_t index = 0; index < kSamples; ++index)
        args.push_back({float(index % 16) / 16.0f * 1.5f - 0.25f, float(index / 16 % 4) / 3.0f,
                        float(index / 64) / 3.0f + 0.1f, 0.0f});
    return args;
}

// Pixel-unit thresholds around their edges: below, inside the one-unit ramp, above, and inverted bands.
std::vector<Args> pixelSteps() {
    std::vector<Args> args;
    for (size_t index = 0; index < kSamples; ++index) {
        const float x = -4.0f + 0.125f * float(index % 64);
        const float lo = float(index / 64) - 1.0f;
        args.push_back({x, lo, lo + 2.0f - float(index / 128) * 3.0f, 0.0f});
    }
    return args;
}

Result one(float value) { return {value, 0, 0, 0}; }
Result two(reference::Vec2 value) { return {value.x, value.y, 0, 0}; }
Result three(reference::Vec3 value) { return {value.x, value.y, value.z, 0}; }

struct FunctionCase {
    const char* name;
    int function;
    std::vector<Args> args;
    std::function<Result(const Args&)> cpu;
    float tolerance;
    // Hash outputs are fractional parts: 0.9999 and 0.0001 differ by 0.0002, not by 0.9998.
    bool circular;
};


std::vector<FunctionCase> functionCases() {
    using namespace reference;
    return {
        {"h11", 0, line(-64.0f, 0.5f), [](const Args& a) { return one(h11(a[0])); }, kHashTolerance, true},
        {"h21", 1, grid(-12.0f, 1.5f), [](const Args& a) { return one(h21({a[0], a[1]})); }, kHashTolerance, true},
        {"h22", 2, grid(-12.0f, 1.5f), [](const Args& a) { return two(h22({a[0], a[1]})); }, kHashTolerance, true},
        {"h31", 3, line(-64.0f, 0.5f), [](const Args& a) { return three(h31(a[0])); }, kHashTolerance, true},
        {"vnoise", 4, stableLattice(-9.0f, 0.0f, [](const Args& a) { return vnoiseStable({a[0], a[1]}); }),
         [](const Args& a) { return one(vnoise({a[0], a[1]})); }, kHashTolerance, false},
        // Negative x as well, where mod() must still give a column in [0, period).
        {"pnoise", 5, stableLattice(-9.0f, 4.0f, [](const Args& a) { return pnoiseStable({a[0], a[1]}, a[2]); }),
         [](const Args& a) { return one(pnoise({a[0], a[1]}, a[2])); }, kHashTolerance, false},
        {"fbm", 6, stableLattice(-9.0f, 0.0f, [](const Args& a) { return fbmStable({a[0], a[1]}); }),
         [](const Args& a) { return one(fbm({a[0], a[1]})); }, kHashTolerance, false},
        {"pfbm", 7, stableLattice(-9.0f, 8.0f, [](const Args& a) { return pfbmStable({a[0], a[1]}, a[2]); }),
         [](const Args& a) { return one(pfbm({a[0], a[1]}, a[2])); }, kHashTolerance, false},
        {"hsv2rgb", 8, colours(), [](const Args& a) { return three(hsv2rgb({a[0], a[1], a[2]})); }, kPlainTolerance,
         false},
        {"luma", 9, colours(), [](const Args& a) { return one(luma({a[0], a[1], a[2]})); }, kPlainTolerance, false},
        {"aastep", 10, pixelSteps(), [](const Args& a) { return one(aastep(a[1], a[0])); }, kPlainTolerance, false},
        {"band", 11, pixelSteps(), [](const Args& a) { return one(band(a[0], a[1], a[2])); }, kPlainTolerance, false},
    };
}

// Test names and failure messages show the case by its name.
void PrintTo(const FunctionCase& c, std::ostream* out) { *out << c.name; }

float difference(float gpu, float cpu, bool circular) {
    const float plain = std::fabs(gpu - cpu);
    return circular ? std::min(plain, 1.0f - plain) : plain;
}

std::string describe(const Args& a) {
    std::ostringstream text;
    text << "(" << a[0] << ", " << a[1] << ", " << a[2] << ")";
    return text.str();
}

class SharedFunctionTest : public ShaderFunctionsTest, public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(SharedFunctionTest, GpuMatchesTheFormula) {
    const FunctionCase& c = GetParam();
    ASSERT_EQ(c.args.size(), kSamples) << "too few stable arguments for " << c.name;
    const std::vector<Result> gpu = evaluate(c.function, c.args);
    ASSERT_EQ(gpu.size(), kSamples);
    int failures = 0;
    for (size_t sample = 0; sample < kSamples && failures < 5; ++sample) {
        const Result cpu = c.cpu(c.args[sample]);
        for (size_t channel = 0; channel < 4; ++channel) {
            if (difference(gpu[sample][channel], cpu[channel], c.circular) > c.tolerance) {
                ADD_FAILURE() << c.name << describe(c.args[sample]) << " channel " << channel << ": GPU "
                              << gpu[sample][channel] << ", formula " << cpu[channel];
                ++failures;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, SharedFunctionTest, ::testing::ValuesIn(functionCases()),
                         [](const ::testing::TestParamInfo<FunctionCase>& info) { return std::string(info.param.name); });

TEST_F(ShaderFunctionsTest, HashesLieInZeroToOne) {
    for (const int function : {0, 1, 2, 3}) {
        const std::vector<Result> results = evaluate(function, grid(-300.7f, 37.3f));
        const int channels = function == 2 ? 2 : function == 3 ? 3 : 1;
        for (size_t sample = 0; sample < results.size(); ++sample)
            for (int channel = 0; channel < channels; ++channel) {
                const float value = results[sample][size_t(channel)];
                EXPECT_TRUE(value >= 0.0f && value < 1.0f)
                    << "function " << function << " sample " << sample << " gives " << value;
            }
    }
}

TEST_F(ShaderFunctionsTest, FbmStaysInItsBoundsEverywhere) {
    // Off-lattice points with a step incommensurate with the lattice, and large coordinates.
    float lowest = 1.0f;
    float highest = 0.0f;
    for (const auto& [start, step] : {std::pair{-40.0f, 0.3719f}, std::pair{0.0137f, 0.0531f}, std::pair{5000.0f, 7.77f}}) {
        for (const Result& result : evaluate(6, grid(start, step))) {
            lowest = std::min(lowest, result[0]);
            highest = std::max(highest, result[0]);
            ASSERT_GE(result[0], 0.0f) << "from " << start << " step " << step;
            ASSERT_LT(result[0], 15.0f / 16.0f) << "from " << start << " step " << step;
        }
    }
    EXPECT_GT(highest - lowest, 0.25f) << "fbm should vary across so many points";
}

TEST_F(ShaderFunctionsTest, PnoiseRepeatsEveryPeriodAlongX) {
    for (const float period : {4.0f, 8.0f}) {
        std::vector<Args> here = grid(-5.3f, 0.37f, period);
        std::vector<Args> shifted = here;
        for (Args& a : shifted) a[0] += period;
        const std::vector<Result> atX = evaluate(5, here);
        const std::vector<Result> atXPlusPeriod = evaluate(5, shifted);
        ASSERT_EQ(atX.size(), atXPlusPeriod.size());
        for (size_t sample = 0; sample < atX.size(); ++sample)
            ASSERT_NEAR(atX[sample][0], atXPlusPeriod[sample][0], 1e-5f)
                << "period " << period << " at " << describe(here[sample]);
    }
}

TEST_F(ShaderFunctionsTest, SameArgumentsGiveTheSameValuesOnEveryRender) {
    const std::vector<Args> args = grid(-3.3f, 0.71f);
    for (const int function : {1, 6}) {
        const std::vector<Result> first = evaluate(function, args);
        const std::vector<Result> second = evaluate(function, args);
        EXPECT_EQ(first, second) << "function " << function;
    }
}

TEST_F(ShaderFunctionsTest, LumaOfWhiteIsOne) {
    const std::vector<Result> results = evaluate(9, std::vector<Args>(kSamples, Args{1.0f, 1.0f, 1.0f, 0.0f}));
    ASSERT_FALSE(results.empty());
    EXPECT_NEAR(results[0][0], 1.0f, 1e-6f);
}

}  // namespace
}  // namespace gputest
