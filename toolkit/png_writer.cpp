#include "toolkit/png_writer.h"

#include "toolkit/render_error.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace render {
namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

void writePng(const std::string& path, const uint8_t* rgba, int width, int height, int compression) {
    // "e": close-on-exec, so that an encoder started meanwhile on another thread does not inherit the file.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wbe"));
    if (!file) throw RenderError("cannot write '" + path + "': " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw RenderError("cannot write '" + path + "': out of memory");
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        rows[static_cast<size_t>(row)] =
            const_cast<png_bytep>(rgba + static_cast<size_t>(height - 1 - row) * width * 4);
    // libpng reports errors by longjmp; nothing with a destructor is created between here and the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw RenderError("cannot write '" + path + "': the PNG encoder failed (disk full?)");
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, compression);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        throw RenderError("cannot write '" + path + "': " + std::strerror(errno));
}

PngImage readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw RenderError("cannot read '" + path + "' as PNG: " + image.message);
    image.format = PNG_FORMAT_RGBA;
    PngImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    // A negative row stride stores the bottom row first.
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image)),
                               nullptr)) {
        png_image_free(&image);
        throw RenderError("cannot read '" + path + "' as PNG: " + image.message);
    }
    return result;
}

}  // namespace render
