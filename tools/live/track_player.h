// A look's keyframe tracks played against the session's clock, the way morvanith-render plays them against
// its frames' times: numbers every frame, choices and switches when their value changes, events once on the
// first frame at or past each key. Track time 0 is when the look was loaded.
#pragma once

#include "toolkit/automation.h"
#include "toolkit/parameter_settings.h"

#include <vector>

namespace live {

class TrackPlayer {
public:
    TrackPlayer() = default;
    // `held` are the values the look itself sets, so that a choice's first key equal to them is not sent again.
    TrackPlayer(std::vector<toolkit::ParameterTrack> tracks, double startSeconds,
                const std::vector<toolkit::ParameterSetting>& held);

    bool playing() const { return !tracks_.empty(); }
    // What to send for the session's time `nowSeconds` (an event's press as the value 1).
    std::vector<toolkit::ParameterSetting> step(double nowSeconds);
    // The parameter stops following its track (a performer took hold of it).
    void release(FFUInt32 index);

private:
    struct Playing {
        toolkit::ParameterTrack track;
        bool haveHeld = false;
        float held = 0.0f;
    };
    std::vector<Playing> tracks_;
    double start_ = 0.0;
    double last_ = -1.0;  // before time 0, so that an event keyed at 0 fires on the first frame
};

}  // namespace live
