// The paint effect: a persistent canvas advected along a curl-noise flow, smeared, grained and
// refreshed from the live picture, then shaded with relief and composited over the input.
#pragma once

#include "framework/fx_plugin.h"
#include "gpu/shader_program.h"
#include "gpu/texture.h"

namespace morvanith {

class Morvanith : public fx::FxPlugin {
public:
    Morvanith();
    ~Morvanith() override;

    bool buildEffect() override;
    void releaseEffect() override;
    void renderEffect(const fx::FrameContext& frame) override;

    void applyStylePreset(int style);

protected:
    void watchStyle();

    gpu::ShaderProgram flowProgram;
    gpu::ShaderProgram lookProgram;
    gpu::RenderTarget canvas[2];
    // Half floats, unless this context's half-float stores truncate: then the paint would lose a step
    // a frame wherever a lookup lands a hair off a texel centre, so it keeps 32-bit floats.
    GLenum canvasFormat = GL_RGBA16F;
    int32_t currentCanvas = 0;
    int32_t lastStyle = -1;
    float flowTime = 0.0f;
    float pulseLevel = 0.0f;
};

} // namespace morvanith
