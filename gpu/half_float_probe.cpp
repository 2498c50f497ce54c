#include "gpu/half_float_probe.h"

#include "gpu/output.h"
#include "gpu/pixel_store.h"
#include "gpu/texture.h"

namespace gpu {
namespace {

// Three quarters of a half-float step (2^-11 between 0.5 and 1) above 0.5: a store that rounds keeps
// 0.5 + 2^-11, one that truncates keeps 0.5. All three are exact floats.
constexpr float kBetweenHalves = 0.5f + 0.75f / 2048.0f;
constexpr float kRoundedUp = 0.5f + 1.0f / 2048.0f;
constexpr float kTruncated = 0.5f;

HalfFloatStores drawAndRead(ShaderProgram& blitProgram, GLuint vertexArray, const Texture& one)
{
    // ensure() left the probe bound with a 1×1 viewport and no scissor test; a host's blending,
    // culling or colour mask must not change what lands in it.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(blitProgram.id);
    bindTexture(0, one.id);
    glUniform1i(blitProgram.uniform("uTex"), 0);
    glUniform2f(blitProgram.uniform("uMaxUV"), 1.0f, 1.0f);
    glUniform1f(blitProgram.uniform("uOp"), kBetweenHalves);
    drawFullscreen(vertexArray);
    bindTexture(0, 0);

    GLfloat stored[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    {
        const ClientMemoryPixelStore pack(PixelTransfer::Pack);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, stored);
    }
    bool truncated = true;
    bool rounded = true;
    for (GLfloat channel : stored) {
        truncated = truncated && channel == kTruncated;
        rounded = rounded && channel == kRoundedUp;
    }
    return truncated ? HalfFloatStores::TruncateTowardZero
                     : (rounded ? HalfFloatStores::RoundToNearest : HalfFloatStores::Unknown);
}

} // namespace

HalfFloatStores probeHalfFloatStores(ShaderProgram& blitProgram, GLuint vertexArray)
{
    if (blitProgram.id == 0 || vertexArray == 0)
        return HalfFloatStores::Unknown;
    static const GLfloat kOne[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    RenderTarget probe;
    Texture one;
    HalfFloatStores result = HalfFloatStores::Unknown;
    if (probe.ensure(1, 1, GL_RGBA16F, GL_NEAREST, GL_CLAMP_TO_EDGE)
        && one.create(1, 1, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, kOne, GL_RGBA, GL_FLOAT))
        result = drawAndRead(blitProgram, vertexArray, one);
    one.release();
    probe.release();
    return result;
}

} // namespace gpu
