/*
 * Reproduces the look pass on the CPU, one viewport pixel at a time, carrying a value and an error
 * bound through every step with the Bounded arithmetic. It samples the canvas bilinearly at the
 * pixel centre and at four neighbours one canvas texel away, and turns their luma differences into
 * a diagonal relief term. It then applies impasto, saturation and contrast, clamps each colour to
 * [0, alpha], mixes the result with the input at a texel centre and scales it by opacity.
 */
#include "look_pass_model.h"

#include <algorithm>
#include <cmath>

namespace painttest {

ModelImage modelLookPass(const FloatImage& canvas, const FloatImage& input, const LookUniforms& u, int viewportWidth,
                         int viewportHeight) {
    ModelImage out{FloatImage(viewportWidth, viewportHeight),
                   std::vector<double>(size_t(viewportWidth) * size_t(viewportHeight) * 4, 0.0)};
    // The sampling slop grows with the larger canvas side: a 640-wide canvas gives 640 × 2^-21 ≈
    // 3.05e-4.
    const double slop = std::ldexp(double(std::max(canvas.width, canvas.height)), -21);
    for (int y = 0; y < viewportHeight; ++y) {
        for (int x = 0; x < viewportWidth; ++x) {
            const float uvx = (float(x) + 0.5f) / float(viewportWidth);
            const float uvy = (float(y) + 0.5f) / float(viewportHeight);
            Bounded4 c = sampleLinear(canvas, uvx, uvy, slop);
            // The neighbour offsets are one canvas texel, taken from the uniforms' width and
            // height, not one viewport pixel.
            const float pxx = 1.0f / u.width;
            const float pxy = 1.0f / u.height;
            const Bounded hL = luma(sampleLinear(canvas, uvx - pxx, uvy, slop));
            const Bounded hR = luma(sampleLinear(canvas, uvx + pxx, uvy, slop));
            const Bounded hD = luma(sampleLinear(canvas, uvx, uvy - pxy, slop));
            const Bounded hU = luma(sampleLinear(canvas, uvx, uvy + pxy, slop));
            // The horizontal and vertical luma slopes, weighted by ±0.7071, give the slope along
            // one diagonal; rel > 0 also adds a positive-only highlight below.
            const Bounded rel = (hR - hL) * 0.7071f + (hU - hD) * -0.7071f;

            for (size_t i = 0; i < 3; ++i)
                c[i] = c[i] + (c[i] * rel * 5.0f + maxOf(rel, 0.0f) * 1.2f) * u.impasto;
            const Bounded l = luma(c);
            for (size_t i = 0; i < 3; ++i) c[i] = mixOf(l, c[i], Bounded(u.saturation));
            const Bounded alpha = c[3];
            for (size_t i = 0; i < 3; ++i) {
                // Contrast pivots each colour around alpha/2 and then clamps it to [0, alpha], so
                // the result stays a valid premultiplied colour.
                c[i] = (c[i] - alpha * 0.5f) * u.contrast + alpha * 0.5f;
                c[i] = clampOf(c[i], Bounded(0.0f), alpha);
            }

            // The input is read without filtering, at the UV scaled by maxU/maxV, which is why
            // callers must land these lookups on texel centres.
            const std::array<float, 4> src = sampleCentre(input, uvx * u.maxU, uvy * u.maxV);
            const size_t at = (size_t(y) * size_t(viewportWidth) + size_t(x)) * 4;
            for (size_t i = 0; i < 4; ++i) {
                const Bounded o = mixOf(Bounded(src[i]), c[i], Bounded(u.dryWet)) * u.opacity;
                out.value.rgba[at + i] = o.v;
                out.bound[at + i] = o.e;
            }
        }
    }
    return out;
}

}  // namespace painttest
