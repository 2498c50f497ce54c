// The shared shader functions evaluated on the CPU in 32-bit float, written from their defining formulas
// (hash, value noise, noise sums, colour helpers) so the GPU results can be checked against an independent
// implementation.
#pragma once

namespace reference {

struct Vec2 {
    float x, y;
};
struct Vec3 {
    float x, y, z;
};

float fract(float x);
float mod(float x, float y);

float h11(float p);
float h21(Vec2 p);
Vec2 h22(Vec2 p);
Vec3 h31(float p);
float vnoise(Vec2 p);
float pnoise(Vec2 p, float period);
float fbm(Vec2 p);
float pfbm(Vec2 p, float period);
Vec3 hsv2rgb(Vec3 c);
float luma(Vec3 c);
float aastep(float edge, float x);
float band(float x, float lo, float hi);

}  // namespace reference
