/*
 * Plays a look's parameter tracks against session time and returns only what to send for the
 * current frame. The constructor seeds each track's last sent value from the look's own numeric
 * settings. step then sends glides on every call, holds only when their value changes, and events
 * when toolkit::trackFires reports one between the previous and current times. release drops a
 * track so it stops being driven.
 */
#include "tools/live/track_player.h"

#include <algorithm>

namespace live {

TrackPlayer::TrackPlayer(std::vector<toolkit::ParameterTrack> tracks, double startSeconds,
                         const std::vector<toolkit::ParameterSetting>& held)
    : start_(startSeconds) {
    for (toolkit::ParameterTrack& track : tracks) {
        Playing playing{std::move(track), false, 0.0f};
        for (const toolkit::ParameterSetting& setting : held) {
            // Text settings are skipped; a later matching setting overwrites an earlier one.
            if (setting.index == playing.track.index && !setting.isText) {
                playing.haveHeld = true;
                playing.held = setting.value;
            }
        }
        tracks_.push_back(std::move(playing));
    }
}

std::vector<toolkit::ParameterSetting> TrackPlayer::step(double nowSeconds) {
    const double seconds = nowSeconds - start_;
    std::vector<toolkit::ParameterSetting> settings;
    for (Playing& playing : tracks_) {
        const toolkit::ParameterTrack& track = playing.track;
        toolkit::ParameterSetting setting;
        setting.index = track.index;
        setting.name = track.name;
        setting.isMenuChoice = track.isMenuChoice;
        switch (track.kind) {
        case toolkit::ParameterTrack::Kind::Glide:
            setting.value = toolkit::trackValue(track, seconds);
            settings.push_back(setting);
            break;
        case toolkit::ParameterTrack::Kind::Hold:
            // Sent only when it changes, as a user's pick would be: a plug-in may act on the change.
            setting.value = toolkit::trackValue(track, seconds);
            // With a held value of 2 and a track at 2 nothing is sent; when the track moves to 3
            // it is sent once.
            if (!playing.haveHeld || playing.held != setting.value) settings.push_back(setting);
            playing.haveHeld = true;
            playing.held = setting.value;
            break;
        case toolkit::ParameterTrack::Kind::Event:
            // Whether an event fires is left to toolkit::trackFires over the span from the
            // previous step's time to now.
            if (toolkit::trackFires(track, last_, seconds)) {
                setting.value = 1.0f;
                settings.push_back(setting);
            }
            break;
        }
    }
    // Advanced on every call, even one that sends nothing, so the next event span starts here.
    last_ = seconds;
    return settings;
}

void TrackPlayer::release(FFUInt32 index) {
    // Removes every track with that index; an unknown index changes nothing.
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                                 [&](const Playing& playing) { return playing.track.index == index; }),
                  tracks_.end());
}

}  // namespace live
