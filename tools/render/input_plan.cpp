/*
 * Turns the command line into an InputPlan: it probes the input and any --audio file, then settles
 * the frame size, rate, start point, frame count and sound, and throws ToolError with one line of
 * advice when the input cannot be rendered as asked. Without an input the plan stays a Scene, the
 * test scene, at 960x540, 30 fps and 4 seconds unless options say otherwise. fitFilter builds the
 * ffmpeg scale with pad or crop that fits a still's or clip's shown size to the chosen size, and
 * secondsText formats times for the messages.
 */
#include "input_plan.h"

#include "file_checks.h"
#include "toolkit/media_probe.h"
#include "toolkit/tool_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace render {
namespace {

constexpr double kDefaultSeconds = 4.0;  // the test scene and stills
// The test scene's size, and the output size whenever neither an input nor --size gives one.
constexpr FrameSize kSceneSize{960, 540};
// The rate for stills and the scene when --fps is not given.
constexpr Rational kDefaultRate{30, 1};

}  // namespace

std::string secondsText(double value) {
    char text[32];
    // Three significant digits: 1.5 gives "1.5 s", 12.345 gives "12.3 s", 1234 gives "1.23e+03 s".
    std::snprintf(text, sizeof text, "%.3g s", value);
    return text;
}

InputPlan planInput(const RenderOptions& options) {
    InputPlan plan;
    std::optional<MediaInfo> media;
    FrameSize shown = kSceneSize;
    if (!options.input.empty()) {
        media = probeMedia(options.input);
        if (!media->video) throw ToolError(quoted(options.input) + " has no picture (no video stream)");
        plan.kind = media->isStill ? InputPlan::Kind::Still : InputPlan::Kind::Video;
        plan.path = options.input;
        const VideoStream& video = *media->video;
        if (video.width < 1 || video.height < 1)
            throw ToolError("cannot tell the picture size of " + quoted(options.input) + "; give --size");
        // The fit is worked out from the shown size, while plan.shape records the stored size, the
        // rotation and the pixel shape for -v.
        shown = {video.displayWidth(), video.displayHeight()};
        plan.shape = std::to_string(video.width) + "x" + std::to_string(video.height);
        if (video.rotation) plan.shape += " turned " + std::to_string(video.rotation) + " degrees";
        // Equal numerator and denominator mean square pixels and add nothing; 4:3 adds " with 4:3
        // pixels".
        if (video.sampleAspect.numerator != video.sampleAspect.denominator)
            plan.shape += " with " + std::to_string(video.sampleAspect.numerator) + ":" +
                          std::to_string(video.sampleAspect.denominator) + " pixels";
        plan.shape += ", shown " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
    }
    plan.format.width = shown.width;
    plan.format.height = shown.height;
    // --size replaces the shown size as the format size; fitFilter then maps the shown picture
    // onto it.
    if (options.size) {
        plan.format.width = options.size->width;
        plan.format.height = options.size->height;
    }
    // Only a still or a clip has a shown size that can differ from the format size, so the scene
    // gets no fit filter.
    if (plan.kind != InputPlan::Kind::Scene)
        plan.format.fitFilter = fitFilter(shown, {plan.format.width, plan.format.height}, options.fit);

    // Order: --fps, then the clip's own rate, then 30 fps for stills and the scene; a clip whose
    // rate cannot be read is refused unless --fps is given.
    if (options.frameRate) {
        plan.format.frameRate = *options.frameRate;
    } else if (plan.kind == InputPlan::Kind::Video) {
        if (!media->video->frameRate.valid())
            throw ToolError("cannot tell the frame rate of " + quoted(options.input) + "; give --fps");
        plan.format.frameRate = media->video->frameRate;
    } else {
        plan.format.frameRate = kDefaultRate;
    }
    const double rate = plan.format.frameRate.value();

    // Only a clip has a time to seek in.
    if (options.start > 0.0 && plan.kind != InputPlan::Kind::Video)
        throw ToolError("--start needs a video input; " +
                          (plan.kind == InputPlan::Kind::Still ? quoted(options.input) + " is a still image"
                                                               : std::string("the test scene has no time to skip")));
    if (plan.kind == InputPlan::Kind::Video) plan.format.start = options.start;
    // The video stream's duration is preferred, with the container's as a fallback; stills and the
    // scene get 0, which leaves knownFrames at 0.
    const double length =
        plan.kind == InputPlan::Kind::Video ? (media->video->duration > 0.0 ? media->video->duration : media->duration)
                                            : 0.0;
    if (length > 0.0) {
        if (options.start >= length)
            throw ToolError("--start " + secondsText(options.start) + " is past the end of " + quoted(options.input) +
                              " (" + secondsText(length) + ")");
        // A 10 s clip at 30 fps with --start 2.5 promises round(7.5 * 30) = 225 frames; the floor
        // of 1 covers a start just before the end.
        plan.knownFrames = std::max<int64_t>(1, std::llround((length - options.start) * rate));
    }

    // Set first so that only the unbounded video branch below clears it.
    plan.framesLimited = true;
    // --frames wins, then --duration, then the clip's length, then 4 s: --duration 2 at 24 fps
    // gives 48 frames, and the scene at 30 fps gives 120.
    if (options.frames) {
        plan.frames = *options.frames;
    } else if (options.duration) {
        plan.frames = std::max<int64_t>(1, std::llround(*options.duration * rate));
    } else if (plan.kind == InputPlan::Kind::Video) {
        // A header without a length (a browser's recording, a raw stream): until the input ends, frames
        // counted as they come.
        plan.frames = plan.knownFrames;
        plan.framesLimited = false;
    } else {
        plan.frames = std::llround(kDefaultSeconds * rate);
    }
    // A single PNG of frame N needs frames 0 .. N, so plan.frames becomes N + 1; --frame 10
    // renders 11 frames.
    if (options.outputKind == OutputKind::SinglePng && options.frame) {
        if (plan.knownFrames > 0 && *options.frame >= plan.knownFrames)
            throw ToolError("--frame " + std::to_string(*options.frame) + " is past the end of " +
                              quoted(options.input) + ": it has " + std::to_string(plan.knownFrames) +
                              " frames (0 .. " + std::to_string(plan.knownFrames - 1) + ")" +
                              (options.start > 0.0 ? " after --start" : ""));
        if (options.duration && *options.frame >= plan.frames)
            throw ToolError("--frame " + std::to_string(*options.frame) + " is past the " +
                              std::to_string(plan.frames) + " frames of --duration " + secondsText(*options.duration));
        plan.frames = *options.frame + 1;
        plan.framesLimited = true;
    }

    // Zero frames here only comes from a clip whose header gives no length, and the contact sheet
    // needs a count up front.
    if (plan.frames == 0 && !options.contactSheet.empty())
        throw ToolError("--contact-sheet needs the length of " + quoted(options.input) +
                          ", which its header does not give; give --frames or --duration");
    // --audio wins over the input's own sound; when neither is present, soundPath stays empty and
    // soundStart stays 0.
    if (!options.audio.empty()) {
        const MediaInfo sound = probeMedia(options.audio);
        if (!sound.audio) throw ToolError(quoted(options.audio) + " has no sound (no audio stream)");
        plan.soundPath = options.audio;
        plan.soundCodec = sound.audio->codec;
        plan.soundChannels = sound.audio->channels;
    } else if (media && media->audio) {
        plan.soundPath = options.input;
        plan.soundCodec = media->audio->codec;
        plan.soundChannels = media->audio->channels;
    }
    // The sound stays with the picture: the input's own from the same point, a separate file from its start
    // when the input is a clip that starts later too.
    if (!plan.soundPath.empty()) plan.soundStart = options.start;
    return plan;
}

std::string fitFilter(FrameSize from, FrameSize to, Fit fit) {
    const std::string size = std::to_string(to.width) + ":" + std::to_string(to.height);
    // Cross-multiplying in 64 bits compares the aspect ratios without division or overflow; equal
    // shapes and Stretch need only a scale.
    if (fit == Fit::Stretch || (from.width * static_cast<int64_t>(to.height) ==
                                to.width * static_cast<int64_t>(from.height)))
        return "scale=" + size + ":flags=bicubic,setsar=1";
    const double across = static_cast<double>(to.width) / from.width;
    const double down = static_cast<double>(to.height) / from.height;
    // Contain scales by the smaller ratio and pads; any other fit scales by the larger one and
    // crops the centre.
    const double scale = fit == Fit::Contain ? std::min(across, down) : std::max(across, down);
    // On the axis that already fits, the clamp to the target keeps rounding from leaving a
    // one-pixel gap or overhang; a side is never under 1.
    const auto side = [&](int length, int limit) {
        const int scaled = std::max(1, static_cast<int>(std::lround(length * scale)));
        return fit == Fit::Contain ? std::min(scaled, limit) : std::max(scaled, limit);
    };
    const int width = side(from.width, to.width);
    const int height = side(from.height, to.height);
    const std::string scaled = "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=bicubic,setsar=1";
    // std::abs because a padded picture is smaller than the target and a cropped one larger;
    // halving centres it either way.
    const int x = std::abs(to.width - width) / 2;
    const int y = std::abs(to.height - height) / 2;
    const std::string place = std::to_string(x) + ":" + std::to_string(y);
    // 1920x1080 contained in 1080x1080: the scale is 0.5625, giving 1080x608 padded at 0:236;
    // covering it instead scales to 1920x1080 and crops at 420:0.
    if (fit == Fit::Contain) return scaled + ",pad=" + size + ":" + place + ":black";
    return scaled + ",crop=" + size + ":" + place;
}

}  // namespace render
