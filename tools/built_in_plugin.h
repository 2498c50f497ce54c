// The plug-in every tool links in (morvanith_plugin_objects): its two exports and its clock seam, as the toolkit
// takes them. Only a program that links the plug-in includes this.
#pragma once

#include "framework/monotonic_clock.h"
#include "toolkit/loaded_plugin.h"

extern "C" FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
extern "C" void FFGL_CALL SetLogCallback(PFNLog callback);

namespace tools {

inline toolkit::BuiltInPlugin builtInPlugin() { return {plugMain, SetLogCallback, fx::setClockSource}; }

}  // namespace tools
