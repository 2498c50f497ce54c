// A crossfade from the values a session holds to a look's: numbers glide in a straight line, while choices,
// switches, texts and files cannot be in between and change at the halfway point.
#pragma once

#include "ffglhost/parameter_records.h"
#include "toolkit/parameter_settings.h"

#include <vector>

namespace live {

// The settings `progress` (0 to 1) of the way from `from` to `to`, one for each of `to`'s, in its order. A
// setting of `to` that `from` lacks goes in at once; an event is not faded (it has no lasting value). Integers
// are rounded; a choice is `from`'s before 0.5 and `to`'s from 0.5 on.
std::vector<toolkit::ParameterSetting> fadeSettings(const std::vector<toolkit::ParameterSetting>& from,
                                                    const std::vector<toolkit::ParameterSetting>& to,
                                                    const std::vector<ffglhost::ParameterRecord>& records,
                                                    double progress);

// A fade under way: from the values held when it started to a look's, over `seconds` of the session's clock.
class Crossfade {
public:
    Crossfade(std::vector<toolkit::ParameterSetting> from, std::vector<toolkit::ParameterSetting> to,
              double startSeconds, double seconds);

    // What to send at the session's time `nowSeconds`: the gliding values every time, a choice only when it
    // changes (a plug-in may act on the change, as on a menu pick).
    std::vector<toolkit::ParameterSetting> step(double nowSeconds,
                                                const std::vector<ffglhost::ParameterRecord>& records);
    bool finished() const { return finished_; }
    // The parameter leaves the fade (a performer took hold of it).
    void release(FFUInt32 index);
    const std::vector<toolkit::ParameterSetting>& target() const { return to_; }

private:
    std::vector<toolkit::ParameterSetting> from_, to_, sent_;
    double start_, seconds_;
    bool finished_ = false;
};

// Whether a parameter of this type glides during a fade (standard, integer, colour parts).
bool glidesInFade(FFUInt32 type);

}  // namespace live
