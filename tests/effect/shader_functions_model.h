// The shared shader functions the passes call, in 32-bit float with the operations in the order their
// definitions give, each result carried as an interval of what a GPU may compute.
//
// The hash is a fract of a product in the thousands, so one ulp anywhere before it moves the result by about
// 1/1000 and, near a whole number, to the other end of [0, 1). Every operation of the hash but one is a
// single IEEE rounding that any GPU reproduces; the exception is the three-term dot product, whose order of
// summation (and fusing of multiply-adds) is the compiler's: llvmpipe's differs from a left-to-right sum in
// about a quarter of the cases (measured), always within 3 roundings of the sum of the terms' magnitudes.
// The model therefore evaluates the rest of the hash for every float the dot product can take in that
// range and takes the interval the results span.
#pragma once

#include "bounded.h"

namespace painttest {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

float fract(float x);
Bounded h21(Vec2 p);
Bounded vnoise(Vec2 p);
Bounded fbm(Vec2 p);

}  // namespace painttest
