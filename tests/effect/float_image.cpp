#include "float_image.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace painttest {

FloatImage imageFromRGBA8(int width, int height, const std::vector<uint8_t>& rgba) {
    FloatImage image(width, height);
    for (size_t i = 0; i < image.rgba.size() && i < rgba.size(); ++i) image.rgba[i] = float(rgba[i]) / 255.0f;
    return image;
}

namespace {

// How far, in texels along one axis, the position the hardware filters at may be from the model's: the
// weight rounding (never more than the distance to the nearest texel centre, where a position stays put)
// plus the uncertainty of the position itself.
double reach(double fraction, double positionError) {
    const double toCentre = std::min(fraction, 1.0 - fraction);
    return std::min(kSubTexelStep, toCentre + positionError) + positionError;
}

}  // namespace

Bounded4 sampleLinear(const FloatImage& image, float u, float v, double positionError) {
    const double s = double(u) * image.width - 0.5;
    const double t = double(v) * image.height - 0.5;
    const double i = std::floor(s);
    const double j = std::floor(t);
    const double fx = s - i;
    const double fy = t - j;
    const double reachX = reach(fx, positionError);
    const double reachY = reach(fy, positionError);
    auto column = [&](double x) { return int(std::min(std::max(x, 0.0), double(image.width - 1))); };
    auto row = [&](double y) { return int(std::min(std::max(y, 0.0), double(image.height - 1))); };
    // Texels of every cell the filtered position may fall in: along each axis the interpolant is piecewise
    // linear, so its slope there is at most the largest step between neighbours of these texels.
    const int left = column(std::floor(s - reachX)), right = column(std::floor(s + reachX) + 1.0);
    const int bottom = row(std::floor(t - reachY)), top = row(std::floor(t + reachY) + 1.0);
    const int x0 = column(i), x1 = column(i + 1.0), y0 = row(j), y1 = row(j + 1.0);

    Bounded4 result;
    for (int c = 0; c < 4; ++c) {
        const double t00 = image.at(x0, y0, c), t10 = image.at(x1, y0, c);
        const double t01 = image.at(x0, y1, c), t11 = image.at(x1, y1, c);
        const double lower = t00 + (t10 - t00) * fx;
        const double upper = t01 + (t11 - t01) * fx;
        const double value = lower + (upper - lower) * fy;
        double stepX = 0.0, stepY = 0.0;
        for (int y = bottom; y <= top; ++y)
            for (int x = left; x <= right; ++x) {
                if (x < right) stepX = std::max(stepX, double(std::fabs(image.at(x + 1, y, c) - image.at(x, y, c))));
                if (y < top) stepY = std::max(stepY, double(std::fabs(image.at(x, y + 1, c) - image.at(x, y, c))));
            }
        result[size_t(c)] = Bounded(float(value), stepX * reachX + stepY * reachY);
    }
    return result;
}

std::array<float, 4> sampleCentre(const FloatImage& image, float u, float v) {
    const double s = double(u) * image.width - 0.5;
    const double t = double(v) * image.height - 0.5;
    const double i = std::nearbyint(s);
    const double j = std::nearbyint(t);
    if (std::fabs(s - i) > 1e-3 || std::fabs(t - j) > 1e-3)
        throw std::logic_error("lookup at (" + std::to_string(s) + ", " + std::to_string(t) +
                               ") texels is not on a texel centre");
    const int x = int(std::min(std::max(i, 0.0), double(image.width - 1)));
    const int y = int(std::min(std::max(j, 0.0), double(image.height - 1)));
    return {image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2), image.at(x, y, 3)};
}

}  // namespace painttest
