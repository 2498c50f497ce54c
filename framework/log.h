// The host's log sink, set through SetLogCallback. Failures a user sees reach it through FailureLog.
#pragma once

#include "ffgl/abi.h"

namespace fx {

void setLogSink(PFNLog sink);
void logMessage(const char* message);

} // namespace fx
