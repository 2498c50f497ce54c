// Flow pass: advances the paint by one frame at canvas resolution.
uniform sampler2D uPrev;  // the canvas holding the latest paint
uniform sampler2D uSrc;   // the live input
uniform vec4 uSrcP;       // used fraction of the input (xy), restart (z), dt (w)
uniform vec4 uFlow;       // flow amount, flow scale, flow time, edge follow
uniform vec4 uMove;       // drift x, drift y, minus zoom, rotate
uniform vec4 uPaint;      // refresh, detail keep, smear, fade (per frame)
uniform vec4 uMisc;       // bristle, grain offset
uniform vec2 uRes;        // canvas size in pixels
in vec2 vUV;
out vec4 oCol;

void main()
{
    vec2 uv = vUV;
    vec4 src = texture(uSrc, uv * uSrcP.xy);
    // Derivatives must be taken in uniform control flow, before the restart branch.
    float srcLuma = luma(src.rgb);
    float edge = length(vec2(dFdx(srcLuma), dFdy(srcLuma)));
    if (uSrcP.z > 0.5) {
        oCol = src;
        return;
    }

    float asp = uRes.x / uRes.y;
    vec2 px = vec2(1.0 / uRes.x, 1.0 / uRes.y);

    // Curl of a summed two-domain noise: divergence-free, so paint neither piles up nor tears.
    vec2 p = vec2(uv.x * asp, uv.y) * uFlow.y;
    float t = uFlow.z;
    vec2 qa = p + vec2(t, 0.37 * t);
    vec2 qb = 1.31 * p - vec2(0.41 * t, t) + vec2(7.3, 7.3);
    float e = 0.3;
    float n = fbm(qa) + fbm(qb);
    float nx = fbm(qa + vec2(e, 0.0)) + fbm(qb + vec2(1.31 * e, 0.0));
    float ny = fbm(qa + vec2(0.0, e)) + fbm(qb + vec2(0.0, 1.31 * e));
    vec2 f = vec2((ny - n) / e, (n - nx) / e) * uFlow.x;

    // Go around the shapes already painted, as a brush follows a form.
    float lL = luma(texture(uPrev, uv - vec2(2.0 * px.x, 0.0)).rgb);
    float lR = luma(texture(uPrev, uv + vec2(2.0 * px.x, 0.0)).rgb);
    float lD = luma(texture(uPrev, uv - vec2(0.0, 2.0 * px.y)).rgb);
    float lU = luma(texture(uPrev, uv + vec2(0.0, 2.0 * px.y)).rgb);
    vec2 g = vec2(lR - lL, lU - lD);
    float gl = length(g);
    f += vec2(-g.y, g.x) / (gl + 0.02) * smoothstep(0.0, 0.12, gl) * uFlow.w * 0.09;

    // Whole-canvas moves: drift, radial zoom, counter-clockwise rotation.
    vec2 c = vec2((uv.x - 0.5) * asp, uv.y - 0.5);
    f += uMove.xy * 0.35 + c * uMove.z * 0.6 + vec2(-c.y, c.x) * uMove.w * 1.2;

    vec2 d = f * uSrcP.w;
    d.x /= asp;

    // Smear along the motion: taps before and behind the arriving paint, weighted 2 : 1 : 1.
    float sm = 0.6 * uPaint.z;
    vec4 acc = (2.0 * texture(uPrev, uv - d) + texture(uPrev, uv - d * (1.0 + sm))
                + texture(uPrev, uv - d * (1.0 - sm))) * 0.25;

    // Bristle grain fixed to the canvas pixels; the next frames' advection drags it into streaks.
    acc.rgb *= 1.0 + (h21(gl_FragCoord.xy + uMisc.y) - 0.5) * 0.12 * uMisc.x;

    // The live picture seeps back, first where it has contours.
    float k = clamp(uPaint.x * (1.0 + uPaint.y * 14.0 * smoothstep(0.01, 0.12, edge)), 0.0, 1.0);
    vec4 o = mix(acc, src, k);
    o *= 1.0 - uPaint.w;
    oCol = o;
}
