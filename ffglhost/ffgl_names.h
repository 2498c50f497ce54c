// Words for FFGL codes, for tools and test messages.
#pragma once

#include "ffgl/abi.h"

#include <string>

namespace ffglhost {

// "effect", "source", "mixer"; "type N" for anything else.
std::string pluginTypeName(FFUInt32 type);
// "standard", "option", "event", "buffer", "text", "hue", …; "type N" for an unknown code.
std::string parameterTypeName(FFUInt32 type);
// "standard", "FFT"; "usage N" for anything else.
std::string parameterUsageName(FFUInt32 usage);

}  // namespace ffglhost
