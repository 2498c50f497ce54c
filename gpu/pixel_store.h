// GL's pixel-store defaults for one transfer between client memory and GL, whatever the host left set.
// A host's row length or skips would make GL read or write past our buffers, a bound pixel buffer would
// turn our pointer into an offset into the host's buffer, and swapped bytes would scramble the values.
#pragma once

#include "gpu/gl.h"

namespace gpu {

enum class PixelTransfer { Pack, Unpack };

// Reads every setting of one direction but the alignment (which the transfer sets for its own rows); sets
// those that are not GL's defaults, and hands exactly those back to the host's values when it goes out of
// scope. Only for frames that move pixels through client memory: it costs a query per setting.
class ClientMemoryPixelStore {
public:
    explicit ClientMemoryPixelStore(PixelTransfer direction);
    ~ClientMemoryPixelStore();
    ClientMemoryPixelStore(const ClientMemoryPixelStore&) = delete;
    ClientMemoryPixelStore& operator=(const ClientMemoryPixelStore&) = delete;

    static constexpr int kSettings = 8;

private:
    struct Setting {
        GLenum name;
        GLint hostValue;  // GL's default for every setting here is 0
    };
    Setting settings_[kSettings];
};

} // namespace gpu
