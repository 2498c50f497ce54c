// Look pass: relief lit from the upper left, grading and the mix with the live input, at the host's viewport.
uniform sampler2D uBuf;  // the canvas holding the latest paint
uniform sampler2D uSrc;  // the live input
uniform vec4 uSrcP;      // used fraction of the input (xy), dry/wet (z), opacity (w)
uniform vec4 uLook;      // impasto, saturation, contrast
uniform vec2 uRes;       // canvas size in pixels: the relief is measured in canvas texels
in vec2 vUV;
out vec4 oCol;

void main()
{
    vec4 c = texture(uBuf, vUV);
    vec2 px = vec2(1.0 / uRes.x, 1.0 / uRes.y);
    float hL = luma(texture(uBuf, vUV - vec2(px.x, 0.0)).rgb);
    float hR = luma(texture(uBuf, vUV + vec2(px.x, 0.0)).rgb);
    float hD = luma(texture(uBuf, vUV - vec2(0.0, px.y)).rgb);
    float hU = luma(texture(uBuf, vUV + vec2(0.0, px.y)).rgb);
    // Light from the upper left: positive on flanks that rise towards the lower right, which face it.
    float rel = dot(vec2(hR - hL, hU - hD), vec2(0.7071, -0.7071));
    c.rgb += (c.rgb * rel * 5.0 + vec3(1.0) * max(rel, 0.0) * 1.2) * uLook.x;

    float l = luma(c.rgb);
    c.rgb = mix(vec3(l), c.rgb, uLook.y);
    // Contrast pivots around the premultiplied mid grey, then colour stays within alpha.
    c.rgb = (c.rgb - 0.5 * c.a) * uLook.z + 0.5 * c.a;
    c.rgb = clamp(c.rgb, vec3(0.0), vec3(c.a));

    vec4 src = texture(uSrc, vUV * uSrcP.xy);
    oCol = mix(src, c, uSrcP.z) * uSrcP.w;
}
