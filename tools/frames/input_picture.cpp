/*
 * Fills width*height RGBA8 texels row by row with a red ramp across x, a green ramp along y and a
 * blue checker of 8-pixel squares, then paints a yellow disc and a blue bar over them; alpha is
 * always 255.
 */
#include "input_picture.h"

namespace frames {

std::vector<uint8_t> inputPicture(int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* texel = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // A width or height of 1 divides by 1 rather than 0; at the far edge x = width - 1
            // gives exactly 255.
            int red = x * 255 / (width > 1 ? width - 1 : 1);
            int green = y * 255 / (height > 1 ? height - 1 : 1);
            int blue = ((x / 8 + y / 8) % 2) * 64 + 96;
            const int dx = x - width / 3;
            const int dy = y - height / 2;
            // For 192x108 the disc is centred at (64, 54) with radius 27; the bar is tested after
            // it, so the bar's colour is the one kept wherever both tests pass.
            if (dx * dx + dy * dy < (height / 4) * (height / 4)) {  // a disc
                red = 240;
                green = 200;
                blue = 40;
            }
            if (x > width * 5 / 8 && x < width * 7 / 8 && y > height / 5 && y < height * 4 / 5) {  // a bar
                red = 30;
                green = 60;
                blue = 220;
            }
            texel[0] = uint8_t(red);
            texel[1] = uint8_t(green);
            texel[2] = uint8_t(blue);
            texel[3] = 255;
        }
    }
    return rgba;
}

} // namespace frames
