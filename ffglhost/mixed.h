// Building and reading FFMixed values the way the FFGL ABI defines them.
#pragma once

#include "ffgl/abi.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace ffglhost {

// Real hosts leave stack garbage in the upper half of a 32-bit input, so we send a fixed non-zero pattern there
// by default: a plug-in that reads PointerValue for a value-type input then fails visibly instead of by luck.
constexpr FFUInt32 kDefaultUpperHalfNoise = 0xA5A5A5A5u;

inline FFMixed mixedFromUInt(FFUInt32 value, FFUInt32 upperHalf = kDefaultUpperHalfNoise) {
    FFMixed mixed;
    mixed.PointerValue = reinterpret_cast<void*>(static_cast<uintptr_t>(upperHalf) << 16 << 16);
    mixed.UIntValue = value;
    return mixed;
}

inline FFMixed mixedFromPointer(const void* pointer) {
    FFMixed mixed;
    mixed.PointerValue = const_cast<void*>(pointer);
    return mixed;
}

inline FFUInt32 floatToBits(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float bitsToFloat(FFUInt32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Value-type answers live in UIntValue only; the upper half is unspecified and never looked at.
inline bool isFail(FFMixed answer) { return answer.UIntValue == ffgl::kFail; }

// Pointer answers fail either as null or, in the SDK's habit, as the pointer value FF_FAIL (0x00000000FFFFFFFF);
// hosts test the low half against FF_FAIL first, and so do we.
inline bool isNullOrFail(FFMixed answer) { return answer.PointerValue == nullptr || isFail(answer); }

// Copies a text answer at once: the plug-in owns the characters and may reuse them on its next call.
inline std::optional<std::string> textFrom(FFMixed answer) {
    if (isNullOrFail(answer)) return std::nullopt;
    return std::string(static_cast<const char*>(answer.PointerValue));
}

}  // namespace ffglhost
