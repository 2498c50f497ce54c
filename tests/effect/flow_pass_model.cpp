/*
 * Computes on the CPU what the flow pass writes for each canvas texel. On a restart a texel copies
 * the input; otherwise the texel is moved backwards along a velocity built from a noise curl, the
 * canvas's luma gradient, and drift, zoom and rotate terms. Three taps along that displacement are
 * averaged and then blended with the input. Every quantity is a Bounded with a value and an error
 * bound. The error grows through the arithmetic and through sampleLinear's position allowance, and
 * it ends up as ModelImage::bound. modelFlowPass is the entry point, and curlFlow and edgeFollow
 * supply its two velocity terms.
 */
#include "flow_pass_model.h"

#include "shader_functions_model.h"

#include <cmath>
#include <stdexcept>

namespace painttest {
namespace {

// A 2-D vector whose components each carry a value and an error bound, because both velocity terms
// come from bounded noise or filtered lookups.
struct BoundedVec2 {
    Bounded x, y;
};

// 32-bit float slop of a texture coordinate in texels: a few ulps of a coordinate in [0, 1].
double coordinateSlop(int width, int height) { return std::ldexp(double(std::max(width, height)), -21); }

// Takes forward differences of the summed fbm over e along each axis and rotates the gradient to
// (dn/dy, -dn/dx), a divergence-free field scaled by flowAmount. x is stretched by asp so noise
// cells are square on screen. The second octave's coordinates are scaled by 1.31, so its offsets
// are 1.31 · e.
BoundedVec2 curlFlow(Vec2 uv, float asp, const FlowUniforms& u) {
    const Vec2 p{uv.x * asp * u.flowScale, uv.y * u.flowScale};
    const float t = u.flowTime;
    const Vec2 qa{p.x + t, p.y + 0.37f * t};
    const Vec2 qb{1.31f * p.x - 0.41f * t + 7.3f, 1.31f * p.y - t + 7.3f};
    const float e = 0.3f;
    const Bounded n = fbm(qa) + fbm(qb);
    const Bounded nx = fbm({qa.x + e, qa.y}) + fbm({qb.x + 1.31f * e, qb.y});
    const Bounded ny = fbm({qa.x, qa.y + e}) + fbm({qb.x, qb.y + 1.31f * e});
    return {(ny - n) / Bounded(e) * u.flowAmount, (n - nx) / Bounded(e) * u.flowAmount};
}

// Samples luma two texels to each side and rotates the gradient (gx, gy) a quarter turn to (-gy,
// gx), so motion runs along contours. The result is divided by gl + 0.02 so flat areas stay
// finite. The smoothstep fades the term in: gl = 0 gives scale 0, and gl ≥ 0.12 gives edgeFollow ×
// 0.09.
BoundedVec2 edgeFollow(const FloatImage& canvas, Vec2 uv, Vec2 px, double slop, const FlowUniforms& u) {
    const Bounded lL = luma(sampleLinear(canvas, uv.x - 2.0f * px.x, uv.y, slop));
    const Bounded lR = luma(sampleLinear(canvas, uv.x + 2.0f * px.x, uv.y, slop));
    const Bounded lD = luma(sampleLinear(canvas, uv.x, uv.y - 2.0f * px.y, slop));
    const Bounded lU = luma(sampleLinear(canvas, uv.x, uv.y + 2.0f * px.y, slop));
    const Bounded gx = lR - lL;
    const Bounded gy = lU - lD;
    const Bounded gl = lengthOf(gx, gy);
    const Bounded scale = smoothstepOf(0.0f, 0.12f, gl) * (u.edgeFollow * 0.09f);
    const Bounded denominator = gl + Bounded(0.02f);
    return {-gy / denominator * scale, gx / denominator * scale};
}

}  // namespace

// Both checks run before any work, because the model's texel grid is the canvas and the contour
// term cannot be modelled.
ModelImage modelFlowPass(const FloatImage& canvas, const FloatImage& input, const FlowUniforms& u) {
    if (u.detailKeep != 0.0f)
        throw std::logic_error("the model leaves out the contour refresh: use Detail Keep 0");
    const int w = canvas.width;
    const int h = canvas.height;
    if (float(w) != u.width || float(h) != u.height)
        throw std::logic_error("uRes does not match the canvas the model was given");
    // bound starts at zero, so restarted texels report an exact value.
    ModelImage out{FloatImage(w, h), std::vector<double>(size_t(w) * size_t(h) * 4, 0.0)};
    const double slop = coordinateSlop(w, h);

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // uv is the texel centre the fragment runs at. The input lookup is scaled by maxU and
            // maxV and must land on an input texel centre, or sampleCentre throws.
            const Vec2 uv{(float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h)};
            const std::array<float, 4> src = sampleCentre(input, uv.x * u.maxU, uv.y * u.maxV);
            const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
            // On a restart the canvas is never sampled and no velocity is formed.
            if (u.restart > 0.5f) {
                for (size_t c = 0; c < 4; ++c) out.value.rgba[at + c] = src[c];
                continue;
            }
            const float asp = u.width / u.height;
            const Vec2 px{1.0f / u.width, 1.0f / u.height};

            const BoundedVec2 curl = curlFlow(uv, asp, u);
            BoundedVec2 f = edgeFollow(canvas, uv, px, slop, u);
            f.x = f.x + curl.x;
            f.y = f.y + curl.y;

            const float cx = (uv.x - 0.5f) * asp;
            const float cy = uv.y - 0.5f;
            // Drift, zoom and rotate are plain floats with error 0, measured from the image
            // centre. cx is aspect-corrected so the rotation is circular on screen.
            f.x = f.x + Bounded(u.driftX * 0.35f + cx * u.minusZoom * 0.6f + -cy * u.rotate * 1.2f);
            f.y = f.y + Bounded(u.driftY * 0.35f + cy * u.minusZoom * 0.6f + cx * u.rotate * 1.2f);

            // Displacement over one step. Dividing x by asp takes it from the aspect-corrected
            // space back to texture u.
            BoundedVec2 d{f.x * u.dt, f.y * u.dt};
            d.x = d.x / Bounded(asp);

            const float sm = 0.6f * u.smear;
            auto tap = [&](float along) {
                // Only d's value steers the lookup. Its error, converted to texels and scaled by
                // how far along the tap lies, becomes sampleLinear's position error on top of the
                // coordinate slop.
                const double positionError = std::max(d.x.e * w, d.y.e * h) * std::fabs(along) + slop;
                return sampleLinear(canvas, uv.x - d.x.v * along, uv.y - d.y.v * along, positionError);
            };
            // Taps lie at 1 and 1 ± 0.6·smear along −d and are weighted 2:1:1 below. With smear 0
            // all three coincide.
            const Bounded4 t1 = tap(1.0f);
            const Bounded4 t2 = tap(1.0f + sm);
            const Bounded4 t3 = tap(1.0f - sm);

            // grain is 1 when hash is 0.5. It scales only the colour channels, so alpha keeps the
            // plain average.
            const Bounded hash = h21({float(x) + 0.5f + u.grainOffset, float(y) + 0.5f + u.grainOffset});
            const Bounded grain = Bounded(1.0f) + (hash - Bounded(0.5f)) * 0.12f * u.bristle;
            const Bounded k = clampOf(Bounded(u.refresh), Bounded(0.0f), Bounded(1.0f));
            for (size_t c = 0; c < 4; ++c) {
                Bounded acc = (2.0f * t1[c] + t2[c] + t3[c]) * 0.25f;
                if (c < 3) acc = acc * grain;
                // Mixes toward the input by refresh clamped to [0, 1], then scales by 1 − fade.
                // Both o's value and its error are stored.
                const Bounded o = mixOf(acc, Bounded(src[c]), k) * (1.0f - u.fade);
                out.value.rgba[at + c] = o.v;
                out.bound[at + c] = o.e;
            }
        }
    }
    return out;
}

}  // namespace painttest
