#include "toolkit/png_writer.h"

#include "toolkit/tool_error.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace toolkit {
namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Where libpng's output goes, and the first system error on the way: a full disk or a file size limit is
// reported as itself rather than as libpng's "Write Error" on standard error.
struct Sink {
    FILE* file = nullptr;
    int error = 0;
};

void writeBytes(png_structp png, png_bytep data, size_t size) {
    Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, size, sink->file) != size) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write");
    }
}

void flushBytes(png_structp png) {
    Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (std::fflush(sink->file) != 0) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write");
    }
}

[[noreturn]] void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

// False when libpng failed; `sink.error` then holds the system's reason, if there was one. libpng reports
// errors by longjmp, so nothing with a destructor lives in this function.
bool encode(Sink& sink, int width, int height, int compression, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        sink.error = ENOMEM;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeBytes, flushBytes);
    png_set_compression_level(png, compression);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void writePng(const std::string& path, const uint8_t* rgba, int width, int height, int compression,
              const std::string& shownPath) {
    const std::string& name = shownPath.empty() ? path : shownPath;
    // "e": close-on-exec, so that an encoder started meanwhile on another thread does not inherit the file.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wbe"));
    if (!file) throw ToolError("cannot write '" + name + "': " + std::strerror(errno));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        rows[static_cast<size_t>(row)] =
            const_cast<png_bytep>(rgba + static_cast<size_t>(height - 1 - row) * width * 4);
    Sink sink{file.get(), 0};
    if (!encode(sink, width, height, compression, rows.data()))
        throw ToolError("cannot write '" + name + "': " +
                          (sink.error ? std::strerror(sink.error) : "the PNG encoder failed"));
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        throw ToolError("cannot write '" + name + "': " + std::strerror(errno));
    // A close can be where a full disk shows first (network and some local file systems).
    if (std::fclose(file.release()) != 0) throw ToolError("cannot write '" + name + "': " + std::strerror(errno));
}

PngImage readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw ToolError("cannot read '" + path + "' as PNG: " + image.message);
    image.format = PNG_FORMAT_RGBA;
    PngImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    // A negative row stride stores the bottom row first.
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image)),
                               nullptr)) {
        png_image_free(&image);
        throw ToolError("cannot read '" + path + "' as PNG: " + image.message);
    }
    return result;
}

}  // namespace toolkit
