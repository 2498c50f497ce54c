// The host's log sink. Nothing in the library logs on its own; the sink is kept for effects that do.
#pragma once

#include "ffgl/abi.h"

namespace fx {

void setLogSink(PFNLog sink);
void logMessage(const char* message);

} // namespace fx
