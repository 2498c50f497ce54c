/*
 * Turns FFGL plug-in type, parameter type and parameter usage codes into the lowercase words the
 * tools print. Each function is a switch over the codes it knows. Any other value falls back to
 * the category word plus the decimal code, so an unknown value still shows up readably.
 */
#include "ffglhost/ffgl_names.h"

namespace ffglhost {

std::string pluginTypeName(FFUInt32 type) {
    switch (type) {
        case ffgl::kEffect: return "effect";
        case ffgl::kSource: return "source";
        case ffgl::kMixer: return "mixer";
    }
    return "type " + std::to_string(type);
}

std::string parameterTypeName(FFUInt32 type) {
    switch (type) {
        case ffgl::kTypeBoolean: return "boolean";
        case ffgl::kTypeEvent: return "event";
        // Codes 2 to 6 have no named constant here and are matched by their bare values.
        case 2: return "red";
        case 3: return "green";
        case 4: return "blue";
        case 5: return "xpos";
        case 6: return "ypos";
        case ffgl::kTypeStandard: return "standard";
        case ffgl::kTypeOption: return "option";
        case ffgl::kTypeBuffer: return "buffer";
        case ffgl::kTypeInteger: return "integer";
        case ffgl::kTypeFile: return "file";
        case ffgl::kTypeText: return "text";
        case ffgl::kTypeHue: return "hue";
        case ffgl::kTypeSaturation: return "saturation";
        case ffgl::kTypeBrightness: return "brightness";
        case ffgl::kTypeAlpha: return "alpha";
    }
    return "type " + std::to_string(type);
}

std::string parameterUsageName(FFUInt32 usage) {
    switch (usage) {
        case ffgl::kUsageStandard: return "standard";
        case ffgl::kUsageFFT: return "FFT";
    }
    return "usage " + std::to_string(usage);
}

}  // namespace ffglhost
