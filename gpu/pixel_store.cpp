/*
 * Saves and neutralises one direction's pixel-transfer state. The constructor queries each of the
 * eight settings in table order and sets every non-zero one to zero. The destructor walks the
 * table backwards and restores exactly those, so settings that were already zero cost no call on
 * either side.
 */
#include "gpu/pixel_store.h"

namespace gpu {
namespace {

// The buffer binding first, so that nothing below is set while it could apply to a host's buffer.
constexpr GLenum kPackNames[ClientMemoryPixelStore::kSettings] = {
    GL_PIXEL_PACK_BUFFER_BINDING, GL_PACK_ROW_LENGTH,  GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_ROWS,
    GL_PACK_SKIP_PIXELS,          GL_PACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES,   GL_PACK_LSB_FIRST};
constexpr GLenum kUnpackNames[ClientMemoryPixelStore::kSettings] = {
    GL_PIXEL_UNPACK_BUFFER_BINDING, GL_UNPACK_ROW_LENGTH,  GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_ROWS,
    GL_UNPACK_SKIP_PIXELS,          GL_UNPACK_SKIP_IMAGES, GL_UNPACK_SWAP_BYTES,   GL_UNPACK_LSB_FIRST};

// Buffer bindings are not pixel-store parameters, so they go through glBindBuffer; every other
// name goes to glPixelStorei.
void apply(GLenum name, GLint value)
{
    if (name == GL_PIXEL_PACK_BUFFER_BINDING)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(value));
    else if (name == GL_PIXEL_UNPACK_BUFFER_BINDING)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(value));
    else
        glPixelStorei(name, value);
}

} // namespace

ClientMemoryPixelStore::ClientMemoryPixelStore(PixelTransfer direction)
{
    const GLenum* names = direction == PixelTransfer::Pack ? kPackNames : kUnpackNames;
    for (int i = 0; i < kSettings; ++i) {
        Setting& setting = settings_[i];
        setting = {names[i], 0};
        glGetIntegerv(setting.name, &setting.hostValue);
        if (setting.hostValue != 0)
            apply(setting.name, 0);
    }
}

ClientMemoryPixelStore::~ClientMemoryPixelStore()
{
    // Reverse order: the buffer binding, which is first in each table, is restored last, after the
    // row lengths, skips and byte flags.
    for (int i = kSettings; i-- > 0;) {
        const Setting& setting = settings_[i];
        if (setting.hostValue != 0)
            apply(setting.name, setting.hostValue);
    }
}

} // namespace gpu
