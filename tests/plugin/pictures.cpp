/*
 * Builds RGBA8 pictures for the tests and compares them byte by byte. A picture is a flat
 * row-major byte vector with four channels per texel, and the comparison reports how many channels
 * differ and where the first one is.
 */
#include "pictures.h"

#include <cmath>
#include <cstdlib>

namespace plugintest {

Pixels testPicture(int width, int height)
{
    // Sizes are widened to size_t before multiplying, giving four bytes per texel.
    Pixels picture(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* texel = &picture[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Each channel's formula wraps modulo 256: texel (1,2) gets red 59, green 128, blue
            // 106 and alpha 128 + 33 = 161. Alpha always stays within 128..255.
            texel[0] = uint8_t(x * 37 + y * 11);
            texel[1] = uint8_t(x * 5 + y * 53 + 17);
            texel[2] = uint8_t(x * x + y * 3 + 99);
            texel[3] = uint8_t(128 + ((x * 7 + y * 13) & 127));
        }
    }
    return picture;
}

Pixels filledPicture(int width, int height, const ffglhost::Rgba8& colour)
{
    Pixels picture(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = colour[i % 4];
    return picture;
}

Pixels scaledPicture(const Pixels& picture, float factor)
{
    Pixels scaled(picture.size());
    for (size_t i = 0; i < picture.size(); ++i)
        scaled[i] = uint8_t(std::lround(picture[i] * factor));
    return scaled;
}

::testing::AssertionResult picturesMatch(const Pixels& actual, const Pixels& expected, int width, int tolerance)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "read " << actual.size() << " bytes, expected " << expected.size();
    static const char* const kChannels[] = {"red", "green", "blue", "alpha"};
    size_t wrong = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        // wrong++ == 0 holds only for the first differing byte, so first keeps that index while
        // the loop goes on counting.
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance && wrong++ == 0)
            first = i;
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    // Converts the byte index to a texel, then to x and y in storage row order.
    const size_t texel = first / 4;
    return ::testing::AssertionFailure()
           << wrong << " channel values differ by more than " << tolerance << "; first at x "
           << texel % size_t(width) << ", y " << texel / size_t(width) << ", " << kChannels[first % 4] << ": "
           << int(actual[first]) << " instead of " << int(expected[first]);
}

} // namespace plugintest
