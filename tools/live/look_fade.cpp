/*
 * Computes the in-between settings of a crossfade between two lists of parameter settings.
 * fadeSettings holds no state: given a progress, it returns one setting per target. Crossfade adds
 * a start time and a duration, turning the session's clock into that progress. It also remembers
 * what it last sent for parameters that do not glide, so they go out only when they change, and
 * release removes a parameter from the target so that later steps leave it alone.
 */
#include "tools/live/look_fade.h"

#include <algorithm>
#include <cmath>

namespace live {

// Only these numeric types interpolate; every other type, booleans, options, texts and buffers
// among them, jumps from one value to the other.
bool glidesInFade(FFUInt32 type) {
    switch (type) {
    case ffgl::kTypeStandard:
    case ffgl::kTypeInteger:
    case ffgl::kTypeRed:
    case ffgl::kTypeGreen:
    case ffgl::kTypeBlue:
    case ffgl::kTypeHue:
    case ffgl::kTypeSaturation:
    case ffgl::kTypeBrightness:
    case ffgl::kTypeAlpha:
        return true;
    default:
        return false;
    }
}

std::vector<toolkit::ParameterSetting> fadeSettings(const std::vector<toolkit::ParameterSetting>& from,
                                                    const std::vector<toolkit::ParameterSetting>& to,
                                                    const std::vector<ffglhost::ParameterRecord>& records,
                                                    double progress) {
    // Clamping lets callers pass a time past the end: a progress of 1.3 gives exactly the target
    // values.
    progress = std::clamp(progress, 0.0, 1.0);
    std::vector<toolkit::ParameterSetting> settings;
    settings.reserve(to.size());
    for (const toolkit::ParameterSetting& target : to) {
        // A parameter index beyond the records is treated as a standard number, so it glides.
        const FFUInt32 type = target.index < records.size()
                                  ? records[target.index].type.value_or(ffgl::kTypeStandard)
                                  : ffgl::kTypeStandard;
        // Events are left out of the result altogether, so a fade never fires one.
        if (type == ffgl::kTypeEvent) continue;
        const auto start = std::find_if(from.begin(), from.end(), [&](const toolkit::ParameterSetting& setting) {
            return setting.index == target.index;
        });
        // Without a start value there is nothing to interpolate from, so the target value is sent
        // from the first step on.
        if (start == from.end()) {
            settings.push_back(target);
            continue;
        }
        if (target.isText || !glidesInFade(type)) {
            // At exactly 0.5 the target's value is already taken.
            settings.push_back(progress >= 0.5 ? target : *start);
            continue;
        }
        toolkit::ParameterSetting between = target;
        // Computed in double: an integer going from 2 to 5 gives 3.5 at progress 0.5, which
        // std::round makes 4.
        double value = start->value + (static_cast<double>(target.value) - start->value) * progress;
        if (type == ffgl::kTypeInteger) value = std::round(value);
        between.value = static_cast<float>(value);
        settings.push_back(between);
    }
    return settings;
}

Crossfade::Crossfade(std::vector<toolkit::ParameterSetting> from, std::vector<toolkit::ParameterSetting> to,
                     double startSeconds, double seconds)
    : from_(std::move(from)), to_(std::move(to)), sent_(from_), start_(startSeconds), seconds_(seconds) {}

std::vector<toolkit::ParameterSetting> Crossfade::step(double nowSeconds,
                                                       const std::vector<ffglhost::ParameterRecord>& records) {
    // A zero or negative duration finishes at the first step with the target values. Before the
    // start time the progress is negative and clamps to 0.
    const double progress = seconds_ > 0.0 ? (nowSeconds - start_) / seconds_ : 1.0;
    finished_ = progress >= 1.0;
    std::vector<toolkit::ParameterSetting> settings;
    for (toolkit::ParameterSetting& setting : fadeSettings(from_, to_, records, progress)) {
        const FFUInt32 type =
            setting.index < records.size() ? records[setting.index].type.value_or(ffgl::kTypeStandard)
                                           : ffgl::kTypeStandard;
        // Gliding values are sent at every step, even when unchanged since the last one.
        if (!setting.isText && glidesInFade(type)) {
            settings.push_back(std::move(setting));
            continue;
        }
        const auto sent = std::find_if(sent_.begin(), sent_.end(), [&](const toolkit::ParameterSetting& earlier) {
            return earlier.index == setting.index;
        });
        // A setting equal to the last one sent, in kind, number and text, is left out of this
        // step.
        if (sent != sent_.end() && sent->isText == setting.isText && sent->value == setting.value &&
            sent->text == setting.text)
            continue;
        if (sent != sent_.end())
            *sent = setting;
        else
            sent_.push_back(setting);
        settings.push_back(std::move(setting));
    }
    return settings;
}

void Crossfade::release(FFUInt32 index) {
    const auto other = [&](const toolkit::ParameterSetting& setting) { return setting.index == index; };
    // Only to_ changes: fadeSettings walks the target list, so later steps produce nothing at all
    // for that index.
    to_.erase(std::remove_if(to_.begin(), to_.end(), other), to_.end());
}

}  // namespace live
