// A take's sound: what was heard when (the passes of a looping video, a kept sound input), and the take that
// carries it, written through the recorder as the live tool writes it.
#include "toolkit/subprocess.h"
#include "toolkit/tool_error.h"
#include "tools/live/recorder.h"
#include "tools/live/take_dub.h"
#include "tools/live/take_finisher.h"
#include "tools/live/take_sound.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string tempPath(const std::string& name) { return ::testing::TempDir() + "/take-sound-" + name; }

std::string run(const std::vector<std::string>& command) {
    int status = -1;
    std::string errors;
    const std::string out = toolkit::runAndCapture(command, status, &errors);
    EXPECT_EQ(status, 0) << command[0] << ": " << errors;
    return out;
}

// The first stream of `kind` ("v" or "a") of `path`: its duration in seconds, or nothing when it has none.
std::optional<double> streamSeconds(const std::string& path, const std::string& kind) {
    // Each stream's own length: its packets' end. A stream that is not there has no packets.
    const std::string length = run({"ffprobe", "-v", "error", "-select_streams", kind + ":0", "-show_entries",
                                    "packet=pts_time,duration_time", "-of", "csv=p=0", path});
    std::optional<double> end;
    size_t at = 0;
    while (at < length.size()) {
        const size_t line = length.find('\n', at);
        const std::string row = length.substr(at, line == std::string::npos ? std::string::npos : line - at);
        double pts = 0.0, duration = 0.0;
        if (std::sscanf(row.c_str(), "%lf,%lf", &pts, &duration) == 2)
            end = std::max(end.value_or(0.0), pts + duration);
        if (line == std::string::npos) break;
        at = line + 1;
    }
    return end;
}

int64_t videoFrames(const std::string& path) {
    return std::stoll(run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=nb_read_frames", "-of", "csv=p=0", path}));
}

// Root mean square of each `window` seconds of a stereo float sound.
std::vector<double> loudness(const std::vector<float>& samples, int rate, double window) {
    const size_t frames = samples.size() / 2, step = static_cast<size_t>(rate * window);
    std::vector<double> levels;
    for (size_t from = 0; from + step <= frames; from += step) {
        double sum = 0.0;
        for (size_t i = from * 2; i < (from + step) * 2; ++i) sum += samples[i] * samples[i];
        levels.push_back(std::sqrt(sum / (step * 2)));
    }
    return levels;
}

std::vector<float> everything(live::TakeSound& sound, double seconds) {
    std::vector<float> samples;
    sound.write(seconds, [&samples](const float* data, size_t count) {
        samples.insert(samples.end(), data, data + count);
        return true;
    });
    return samples;
}

// A sine of `hertz` for ever, in the format asked for.
class ToneSound final : public live::TakeSound {
public:
    explicit ToneSound(double hertz, bool failing = false) : hertz_(hertz), failing_(failing) {}
    live::SoundFormat format() const override { return {48000, 2}; }
    void write(double seconds, const live::SoundWriter& writer) override {
        if (failing_) throw toolkit::ToolError("the sound card went away");
        std::vector<float> samples;
        const int64_t frames = std::llround(seconds * 48000);
        for (int64_t i = 0; i < frames; ++i) {
            const float v = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * hertz_ * static_cast<double>(i) / 48000));
            samples.push_back(v);
            samples.push_back(v);
        }
        writer(samples.data(), samples.size());
    }

private:
    double hertz_;
    bool failing_;
};

std::vector<uint8_t> grey(int width, int height, uint8_t level) {
    return std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, level);
}

// Records `frames` pictures at 30 fps as the live tool does, with what `makeSound` makes.
void recordTake(live::Recorder& take, int frames) {
    for (int frame = 0; frame < frames; ++frame)
        take.offer(frame / 30.0, grey(64, 48, static_cast<uint8_t>(40 + frame)));
}

}  // namespace

TEST(TakeSound, HeardSegmentsFollowThePassesOfTheLoop) {
    struct Case {
        const char* what;
        std::vector<double> passes;
        double from, to;
        std::vector<live::SoundSegment> expected;
    };
    const std::vector<Case> cases = {
        {"no sound yet", {}, 1.0, 3.0, {{std::nullopt, 2.0}}},
        {"before the first pass", {2.0}, 1.0, 3.0, {{std::nullopt, 1.0}, {0.0, 1.0}}},
        {"within one pass", {0.0}, 1.5, 2.5, {{1.5, 1.0}}},
        {"across two loops", {10.0, 12.05, 14.1}, 11.5, 14.5, {{1.5, 0.55}, {0.0, 2.05}, {0.0, 0.4}}},
        {"ends where a pass begins", {0.0, 2.0}, 1.0, 2.0, {{1.0, 1.0}}},
        {"after passes that ended", {0.0, 2.0, 4.0}, 5.0, 6.0, {{1.0, 1.0}}},
    };
    for (const Case& c : cases) {
        const std::vector<live::SoundSegment> got = live::heardSegments(c.passes, c.from, c.to);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].fileFrom.has_value(), c.expected[i].fileFrom.has_value()) << c.what << " #" << i;
            if (got[i].fileFrom && c.expected[i].fileFrom) {
                EXPECT_NEAR(*got[i].fileFrom, *c.expected[i].fileFrom, 1e-9) << c.what << " #" << i;
            }
            EXPECT_NEAR(got[i].length, c.expected[i].length, 1e-9) << c.what << " #" << i;
        }
    }
}

// A 2-second loop whose first second is a tone and whose second is quiet, heard across three passes: the take's
// sound has the tone exactly where the passes played it, and silence where a pass outlasted the file's sound.
TEST(TakeSound, AVideosSoundIsPlacedAsItsPassesPlayedIt) {
    const std::string file = tempPath("loop.mkv");
    run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=30:duration=2",
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-af", "apad=whole_dur=2",
         "-c:v", "ffv1", "-c:a", "pcm_s16le", "-t", "2", file});
    // The second pass begins 50 ms after the file's sound ran out, as a loop that takes a moment to restart.
    const std::vector<double> starts = {10.0, 12.05, 14.1};
    double clock = 0.0;
    auto passes = std::make_shared<live::SoundPasses>([&clock] { return clock; });
    for (double start : starts) {
        clock = start;
        passes->beginNow();
    }
    EXPECT_EQ(passes->starts(), starts);
    const std::unique_ptr<live::TakeSound> sound = live::videoTakeSound(file, passes, 11.5);
    ASSERT_EQ(sound->format().rate, 48000);
    ASSERT_EQ(sound->format().channels, 2);
    const std::vector<float> samples = everything(*sound, 3.0);
    ASSERT_EQ(samples.size(), size_t{3 * 48000 * 2});
    // (lavfi's sine is at an eighth of full scale: a level of about 0.088.)
    // Take time → file time: 0–0.5 s is 1.5–2.0 (quiet), 0.5–0.55 is past the file's sound, 0.55–1.55 is the
    // tone of the second pass, 1.55–2.6 quiet, 2.6–3.0 the tone of the third.
    const std::vector<double> level = loudness(samples, 48000, 0.05);
    const auto loud = [&](double at) { return level[static_cast<size_t>(at / 0.05)] > 0.05; };
    const auto quiet = [&](double at) { return level[static_cast<size_t>(at / 0.05)] < 0.01; };
    for (double at : {0.0, 0.2, 0.45, 0.5, 1.6, 2.0, 2.5}) EXPECT_TRUE(quiet(at)) << at;
    for (double at : {0.6, 1.0, 1.45, 2.65, 2.9}) EXPECT_TRUE(loud(at)) << at;
    std::remove(file.c_str());
}

TEST(TakeSound, AMissingFileIsAnErrorNotSilence) {
    auto passes = std::make_shared<live::SoundPasses>([] { return 0.0; });
    passes->beginNow();
    const std::unique_ptr<live::TakeSound> sound = live::videoTakeSound(tempPath("gone.mkv"), passes, 0.0);
    EXPECT_THROW(everything(*sound, 1.0), toolkit::ToolError);
}

TEST(TakeSound, ATapeGivesBackWhatCameAndSilenceAfter) {
    const std::string path = tempPath("tape.raw");
    {
        auto tape = std::make_shared<live::SoundTape>(path, live::SoundFormat{1000, 2});
        std::vector<float> ramp;
        for (int i = 0; i < 600; ++i) ramp.push_back(static_cast<float>(i));
        tape->append(ramp.data(), ramp.size());
        const std::unique_ptr<live::TakeSound> sound = live::tapedTakeSound(tape);
        const std::vector<float> samples = everything(*sound, 0.5);
        ASSERT_EQ(samples.size(), 1000u);
        for (size_t i = 0; i < 600; ++i) EXPECT_EQ(samples[i], static_cast<float>(i));
        for (size_t i = 600; i < 1000; ++i) EXPECT_EQ(samples[i], 0.0f);
        // Handed over, the tape takes no more, and shorter takes are cut to their length.
        EXPECT_FALSE(tape->open());
        tape->append(ramp.data(), ramp.size());
        EXPECT_EQ(everything(*sound, 0.1).size(), 200u);
    }
    FILE* gone = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(gone, nullptr) << "the tape's file outlived it";
    if (gone) std::fclose(gone);
}

TEST(TakeSound, ATapeOnAFullDiskSaysSo) {
    // A file size limit fails the writes as a full disk would (EFBIG instead of ENOSPC).
    const std::string path = tempPath("full.raw");
    auto tape = std::make_shared<live::SoundTape>(path, live::SoundFormat{48000, 2});
    const std::vector<float> second(96000, 0.25f);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    tape->append(second.data(), second.size());
    const bool stillOpen = tape->open();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(stillOpen) << "a tape that cannot be written goes on taking samples";
    const std::unique_ptr<live::TakeSound> sound = live::tapedTakeSound(tape);
    try {
        everything(*sound, 1.0);
        FAIL() << "a tape that could not be written gave sound";
    } catch (const toolkit::ToolError& error) {
        EXPECT_NE(std::string(error.what()).find("could not be kept"), std::string::npos) << error.what();
    }
}

// Every container a take can be: the sound lies under the pictures, as long as they are.
TEST(TakeSound, ATakeCarriesItsSoundInEveryContainer) {
    for (const std::string extension : {"mp4", "mov", "mkv", "webm"}) {
        const std::string path = tempPath("take." + extension);
        std::remove(path.c_str());
        double startSeen = -1.0;
        std::string scratchSeen;
        {
            live::Recorder take(path, 64, 48, toolkit::Rational{30, 1},
                                [&](const std::string& scratch, double start) {
                                    startSeen = start;
                                    scratchSeen = scratch;
                                    return std::make_unique<ToneSound>(440.0);
                                },
                                7.5);
            recordTake(take, 45);
            take.finish();
            EXPECT_EQ(take.soundNote(), "with sound") << extension;
            EXPECT_FALSE(take.soundLost()) << extension;
        }
        EXPECT_EQ(startSeen, 7.5);
        EXPECT_NE(scratchSeen.find(".sound"), std::string::npos);
        EXPECT_EQ(videoFrames(path), 45) << extension;
        const std::optional<double> video = streamSeconds(path, "v"), audio = streamSeconds(path, "a");
        ASSERT_TRUE(video && audio) << extension << " has no " << (video ? "sound" : "pictures");
        EXPECT_NEAR(*audio, 1.5, 0.06) << extension;
        EXPECT_NEAR(*audio, *video, 0.06) << extension;
        std::remove(path.c_str());
    }
}

// A sound that cannot be had costs the take its sound and nothing else; a PNG sequence says it has none.
TEST(TakeSound, ATakeWhoseSoundFailsKeepsItsPictures) {
    struct Case {
        const char* what;
        std::string name;
        live::TakeSoundMaker maker;
        const char* note;
        bool lost;
    };
    const std::vector<Case> cases = {
        {"sound fails at the end", "fails.mkv",
         [](const std::string&, double) { return std::make_unique<ToneSound>(440.0, true); },
         "without sound: the sound card went away", true},
        {"sound cannot start", "nostart.mp4",
         [](const std::string&, double) -> std::unique_ptr<live::TakeSound> {
             throw toolkit::ToolError("no input");
         },
         "without sound: no input", true},
        {"PNG sequence", "seq_%03d.png",
         [](const std::string&, double) { return std::make_unique<ToneSound>(440.0); },
         "without sound: a PNG sequence carries none", false},
    };
    for (const Case& c : cases) {
        const std::string path = tempPath(c.name);
        live::Recorder take(path, 64, 48, toolkit::Rational{30, 1}, c.maker, 0.0);
        recordTake(take, 10);
        take.finish();
        EXPECT_EQ(take.soundNote(), c.note) << c.what;
        EXPECT_EQ(take.soundLost(), c.lost) << c.what;
        if (c.name.find('%') == std::string::npos) {
            EXPECT_EQ(videoFrames(path), 10) << c.what;
            EXPECT_FALSE(streamSeconds(path, "a")) << c.what;
            std::remove(path.c_str());
        } else {
            char first[256];
            std::snprintf(first, sizeof first, path.c_str(), 0);
            FILE* frame = std::fopen(first, "rb");
            EXPECT_NE(frame, nullptr) << c.what;
            if (frame) std::fclose(frame);
            for (int i = 0; i < 10; ++i) {
                std::snprintf(first, sizeof first, path.c_str(), i);
                std::remove(first);
            }
        }
    }
}

// Stopping a take hands it to a thread of its own; what became of it comes back once, and a finisher that goes
// waits for what it still holds.
TEST(TakeSound, TakesFinishInTheBackgroundAndAreNeverDropped) {
    const std::string first = tempPath("first.mkv"), second = tempPath("second.mkv");
    auto makeTone = [](const std::string&, double) { return std::make_unique<ToneSound>(220.0); };
    {
        live::TakeFinisher finisher;
        auto take = std::make_unique<live::Recorder>(first, 64, 48, toolkit::Rational{30, 1}, makeTone, 0.0);
        recordTake(*take, 12);
        finisher.finish(std::move(take));
        const std::vector<live::TakeOutcome> outcomes = finisher.waitForAll();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].message, "recorded " + first + " (12 frames, with sound)");
        EXPECT_FALSE(outcomes[0].error);
        EXPECT_EQ(finisher.pending(), 0u);
        EXPECT_TRUE(finisher.finished().empty());

        auto another = std::make_unique<live::Recorder>(second, 64, 48, toolkit::Rational{30, 1}, makeTone, 0.0);
        recordTake(*another, 20);
        finisher.finish(std::move(another));
        // Left to the finisher's end.
    }
    EXPECT_EQ(videoFrames(second), 20);
    EXPECT_TRUE(streamSeconds(second, "a"));
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(TakeSound, DubCommandCopiesThePicturesAndEncodesTheSound) {
    const std::vector<std::string> mov = live::dubCommand("in.mov", {44100, 2}, "mov", "out.mov");
    const auto has = [](const std::vector<std::string>& command, const std::vector<std::string>& run) {
        return std::search(command.begin(), command.end(), run.begin(), run.end()) != command.end();
    };
    EXPECT_TRUE(has(mov, {"-f", "f32le", "-ar", "44100", "-ac", "2", "-i", "pipe:0"}));
    EXPECT_TRUE(has(mov, {"-c:v", "copy"}));
    EXPECT_TRUE(has(mov, {"-c:a", "aac"}));
    EXPECT_TRUE(has(mov, {"-movflags", "+faststart"}));
    EXPECT_EQ(mov.back(), "file:out.mov");
    const std::vector<std::string> webm = live::dubCommand("in.webm", {48000, 2}, "webm", "out.webm");
    EXPECT_TRUE(has(webm, {"-c:a", "libopus"}));
}
