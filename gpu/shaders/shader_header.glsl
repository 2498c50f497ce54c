
// Shared functions placed before every fragment body. All deterministic: animation comes only from
// the coordinates the passes feed in.

float h11(float p)
{
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

float h21(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec2 h22(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}

vec3 h31(float p)
{
    vec3 q = fract(vec3(p) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xxy + q.yzz) * q.zyx);
}

float vnoise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(h21(i), h21(i + vec2(1.0, 0.0)), f.x),
               mix(h21(i + vec2(0.0, 1.0)), h21(i + vec2(1.0, 1.0)), f.x), f.y);
}

// Value noise that repeats every `per` cells along x.
float pnoise(vec2 p, float per)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float x0 = mod(i.x, per);
    float x1 = mod(i.x + 1.0, per);
    return mix(mix(h21(vec2(x0, i.y)), h21(vec2(x1, i.y)), f.x),
               mix(h21(vec2(x0, i.y + 1.0)), h21(vec2(x1, i.y + 1.0)), f.x), f.y);
}

// Four octaves; the result lies in [0, 15/16).
float fbm(vec2 p)
{
    float a = 0.5;
    float s = 0.0;
    for (int octave = 0; octave < 4; ++octave) {
        s += a * vnoise(p);
        p = p * 2.03 + 17.1;
        a *= 0.5;
    }
    return s;
}

float pfbm(vec2 p, float per)
{
    float a = 0.5;
    float s = 0.0;
    for (int octave = 0; octave < 3; ++octave) {
        s += a * pnoise(p, per);
        p *= 2.0;
        per *= 2.0;
        a *= 0.5;
    }
    return s;
}

vec3 hsv2rgb(vec3 c)
{
    vec3 k = abs(fract(c.x + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(k - 1.0, 0.0, 1.0), c.y);
}

float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

// A step one unit wide, for x in pixels.
float aastep(float edge, float x)
{
    return clamp((x - edge) + 0.5, 0.0, 1.0);
}

// 1 inside [lo, hi] with one-unit soft edges, in pixel units.
float band(float x, float lo, float hi)
{
    return clamp(min(x - lo, hi - x) + 0.5, 0.0, 1.0);
}
