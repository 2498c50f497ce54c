// The pieces of morvanith-render that need no GL context and no ffmpeg: command-line values, probe output,
// output names, parameter matching, the musical clock, the spectrum and its window, progress text, the test
// scene and the queue between stages.
#include "tools/built_in_plugin.h"
#include "toolkit/analysed_source.h"
#include "toolkit/audio_spectrum.h"
#include "toolkit/codec_texts.h"
#include "toolkit/bounded_queue.h"
#include "toolkit/frame_timing.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/media_probe.h"
#include "toolkit/png_outputs.h"
#include "progress.h"
#include "toolkit/tool_error.h"
#include "render_options.h"
#include "render_plan.h"
#include "toolkit/automation.h"
#include "toolkit/staged_outputs.h"
#include "toolkit/video_encoder.h"
#include "toolkit/test_scene.h"
#include "toolkit/whole_file.h"
#include "ffglhost/aligned_table.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <sys/stat.h>
#include <sstream>
#include <fstream>
#include <dirent.h>
#include <numeric>
#include <set>
#include <thread>

namespace {

using namespace render;

// Each case pairs a text with the size parseSize must return, or nullopt where it must refuse the
// text. The table accepts both "x" and "X" between the numbers. It rejects a zero or negative
// side, a missing side, a wrong separator, stray letters and an empty text.
struct SizeCase {
    const char* text;
    std::optional<FrameSize> expected;
};
// "16384x2" is accepted and "16385x2" refused, so 16384 is the largest side allowed, and that
// limit is inclusive.
const SizeCase kSizes[] = {
    {"1280x720", FrameSize{1280, 720}}, {"160X90", FrameSize{160, 90}}, {"1x1", FrameSize{1, 1}},
    {"16384x2", FrameSize{16384, 2}},   {"16385x2", std::nullopt},      {"0x10", std::nullopt},
    {"x720", std::nullopt},             {"1280x", std::nullopt},        {"1280*720", std::nullopt},
    {"-4x4", std::nullopt},             {"12a0x720", std::nullopt},     {"", std::nullopt},
};

// The ASSERT on has_value ends the loop at the first case accepted or refused the wrong way, so
// the dereferences below run only when both optionals hold a size.
TEST(CommandLineValues, SizesAreWidthByHeightWithinLimits) {
    for (const SizeCase& c : kSizes) {
        const std::optional<FrameSize> parsed = parseSize(c.text);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->width, c.expected->width) << c.text;
            EXPECT_EQ(parsed->height, c.expected->height) << c.text;
        }
    }
}

// A numerator of 0 is the table's mark for a rejected rate. The table refuses every zero rate, so
// no accepted case can be confused with it.
struct RateCase {
    const char* text;
    int numerator;  // 0: rejected
    int denominator;
};
// A decimal rate is kept as thousandths and not reduced: "29.97" becomes 29970/1000, and
// "30000/1001" stays as written. Division by zero ("1/0", "0/0"), a missing denominator and
// negative rates are refused.
const RateCase kRates[] = {
    {"30", 30, 1}, {"30000/1001", 30000, 1001}, {"29.97", 29970, 1000}, {"25/1", 25, 1}, {"0/0", 0, 0},
    {"0", 0, 0},   {"-30", 0, 0},               {"abc", 0, 0},          {"30/", 0, 0},   {"1/0", 0, 0},
};

TEST(CommandLineValues, FrameRatesAreKeptAsFractions) {
    for (const RateCase& c : kRates) {
        const std::optional<Rational> rate = parseRate(c.text);
        if (c.numerator == 0) {
            EXPECT_FALSE(rate) << c.text;
            continue;
        }
        ASSERT_TRUE(rate) << c.text;
        EXPECT_EQ(rate->numerator, c.numerator) << c.text;
        EXPECT_EQ(rate->denominator, c.denominator) << c.text;
    }
}

// Each case gives an output path and the kind outputKindFor must infer from it, or nullopt where
// the name is not usable.
struct OutputCase {
    const char* path;
    std::optional<OutputKind> kind;
};
// The extension is matched without regard to case ("OUT.MOV") and only in the last path component.
// "a.b/out.mkv" is a video, while "dir.mp4/out" has no kind. A PNG name with exactly one integer
// field (%d or %05d) is a sequence. Two fields or a %s field make it a single still.
const OutputCase kOutputs[] = {
    {"out.mp4", OutputKind::Video},
    {"dir/OUT.MOV", OutputKind::Video},
    {"a.b/out.mkv", OutputKind::Video},
    {"frames/f_%05d.png", OutputKind::PngSequence},
    {"frames/f_%d.png", OutputKind::PngSequence},
    {"still.png", OutputKind::SinglePng},
    {"f_%05d_%d.png", OutputKind::SinglePng},  // two fields: not a sequence
    {"f_%s.png", OutputKind::SinglePng},
    {"clip.webm", OutputKind::Video},
    {"out.avi", std::nullopt},
    {"out", std::nullopt},
    {"dir.mp4/out", std::nullopt},
};

TEST(CommandLineValues, OutputKindFollowsTheName) {
    for (const OutputCase& c : kOutputs) {
        const std::optional<OutputKind> kind = outputKindFor(c.path);
        ASSERT_EQ(kind.has_value(), c.kind.has_value()) << c.path;
        if (kind) {
            EXPECT_EQ(*kind, *c.kind) << c.path;
        }
    }
}

// sequencePath fills the field as printf would. "%05d" pads 7 to "00007", "%d" writes 1234 in
// full, and "%3d" pads 5 with spaces to "  5".
TEST(CommandLineValues, SequenceNamesFillTheField) {
    EXPECT_EQ(sequencePath("f_%05d.png", 7), "f_00007.png");
    EXPECT_EQ(sequencePath("out/%d.png", 1234), "out/1234.png");
    EXPECT_EQ(sequencePath("a%3db.png", 5), "a  5b.png");
}

// The text is ffprobe's JSON output with one video and one audio stream. The rate comes from the
// fractions, and the duration comes from the video stream's own "10.010000".
TEST(MediaProbe, ReadsStreamsAndFormatFromFfprobeJson) {
    const std::string text = R"({
        "streams": [
            {"codec_name": "h264", "codec_type": "video", "width": 1280, "height": 720,
             "r_frame_rate": "30000/1001", "avg_frame_rate": "30000/1001", "duration": "10.010000",
             "sample_aspect_ratio": "1:1"},
            {"codec_name": "aac", "codec_type": "audio", "sample_rate": "48000", "channels": 2,
             "r_frame_rate": "0/0", "avg_frame_rate": "0/0", "duration": "10.000000"}
        ],
        "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2", "duration": "10.010000"}
    })";
    const MediaInfo info = parseProbeOutput("clip.mp4", text);
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->width, 1280);
    EXPECT_EQ(info.video->height, 720);
    EXPECT_EQ(info.video->frameRate.numerator, 30000);
    EXPECT_EQ(info.video->frameRate.denominator, 1001);
    EXPECT_DOUBLE_EQ(info.video->duration, 10.01);
    EXPECT_EQ(info.video->rotation, 0);
    EXPECT_EQ(info.video->displayWidth(), 1280);
    ASSERT_TRUE(info.audio);
    EXPECT_EQ(info.audio->codec, "aac");
    EXPECT_EQ(info.audio->channels, 2);
    EXPECT_EQ(info.audio->sampleRate, 48000);
    EXPECT_FALSE(info.isStill);
    // Output in ffprobe's flat key=value form is not JSON, so it is refused with a ToolError
    // rather than read as empty.
    EXPECT_THROW(parseProbeOutput("clip.mp4", "[STREAM]\ncodec_type=video\n"), ToolError);
}

// Each case gives a video stream's JSON fragment, the rotation in degrees to expect, and the
// upright size with square pixels.
struct ShapeCase {
    const char* stream;  // the video stream's JSON fields besides the type
    int rotation;
    int shownWidth;
    int shownHeight;
};
// The display matrix's rotation is negated modulo 360, so -90 gives 90 and 90 gives 270. A
// "rotate" tag is taken as written. The sample aspect ratio widens the stored width: 720 × 64/45 =
// 1024, and 160 × 2 = 320, which a 270° turn then shows as 90x320. A "0:1" ratio counts as square.
const ShapeCase kShapes[] = {
    // A phone held upright: stored landscape, a quarter turn in the display matrix (either sign).
    {R"("width": 640, "height": 360, "side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90}])",
     90, 360, 640},
    {R"("width": 640, "height": 360, "side_data_list": [{"side_data_type": "Display Matrix", "rotation": 90}])",
     270, 360, 640},
    {R"("width": 640, "height": 360, "side_data_list": [{"rotation": 180}])", 180, 640, 360},
    {R"("width": 640, "height": 360, "tags": {"rotate": "90"})", 90, 360, 640},
    // Anamorphic: 720x576 stored, 16:9 shown.
    {R"("width": 720, "height": 576, "sample_aspect_ratio": "64:45")", 0, 1024, 576},
    {R"("width": 160, "height": 90, "sample_aspect_ratio": "2:1", "tags": {"rotate": "270"})", 270, 90, 320},
    {R"("width": 160, "height": 90, "sample_aspect_ratio": "0:1")", 0, 160, 90},
};

// Each fragment is wrapped into a one-stream document whose format is "mov". That keeps isStill
// false, so only the shape is under test.
TEST(MediaProbe, PicturesAreShownUprightWithSquarePixels) {
    for (const ShapeCase& c : kShapes) {
        const std::string text = std::string(R"({"streams": [{"codec_type": "video", )") + c.stream +
                                 R"(}], "format": {"format_name": "mov"}})";
        const MediaInfo info = parseProbeOutput("clip.mov", text);
        ASSERT_TRUE(info.video) << c.stream;
        EXPECT_EQ(info.video->rotation, c.rotation) << c.stream;
        EXPECT_EQ(info.video->displayWidth(), c.shownWidth) << c.stream;
        EXPECT_EQ(info.video->displayHeight(), c.shownHeight) << c.stream;
    }
}

// Each of the three image demuxers marks the input as a still. Its avg_frame_rate of "0/0" gives
// way to r_frame_rate, so the frame rate reads 25/1.
TEST(MediaProbe, ImageDemuxersMeanAStill) {
    const char* const formats[] = {"png_pipe", "image2", "jpeg_pipe"};
    for (const char* format : formats) {
        const std::string text = std::string(R"({"streams": [{"codec_type": "video", "width": 64, "height": 48,
            "avg_frame_rate": "0/0", "r_frame_rate": "25/1"}], "format": {"format_name": ")") + format + "\"}}";
        const MediaInfo info = parseProbeOutput("picture", text);
        EXPECT_TRUE(info.isStill) << format;
        ASSERT_TRUE(info.video) << format;
        EXPECT_EQ(info.video->frameRate.numerator, 25) << "the base rate stands in for a missing average";
        EXPECT_FALSE(info.audio) << format;
    }
    // A sound-only file has no video and is not taken for a still.
    const MediaInfo sound = parseProbeOutput(
        "song.wav", R"({"streams": [{"codec_type": "audio", "codec_name": "pcm_s16le"}], "format": {"format_name": "wav"}})");
    EXPECT_FALSE(sound.video);
    EXPECT_FALSE(sound.isStill);
}

// Each case gives the picture's upright size, the output size, the fit mode, and the exact ffmpeg
// filter chain fitFilter must produce.
struct FitCase {
    FrameSize from;
    FrameSize to;
    Fit fit;
    const char* filter;
};
// For 360x640 into 640x360, Contain scales by 360/640: 360 × 0.5625 = 202.5, written as 203. It
// then pads (640 − 203)/2 = 218.5 down to 218. Cover scales by 640/360 to 640x1138 and crops (1138
// − 360)/2 = 389 from the top. A matching aspect ratio (1920x1080) needs no pad. setsar=1 always
// follows the scale.
const FitCase kFits[] = {
    {{360, 640}, {640, 360}, Fit::Contain, "scale=203:360:flags=bicubic,setsar=1,pad=640:360:218:0:black"},
    {{360, 640}, {640, 360}, Fit::Cover, "scale=640:1138:flags=bicubic,setsar=1,crop=640:360:0:389"},
    {{360, 640}, {640, 360}, Fit::Stretch, "scale=640:360:flags=bicubic,setsar=1"},
    {{1920, 1080}, {640, 360}, Fit::Contain, "scale=640:360:flags=bicubic,setsar=1"},
    {{1024, 576}, {720, 576}, Fit::Contain, "scale=720:405:flags=bicubic,setsar=1,pad=720:576:0:85:black"},
    {{100, 100}, {64, 36}, Fit::Cover, "scale=64:64:flags=bicubic,setsar=1,crop=64:36:0:14"},
};

TEST(InputShape, OtherShapesAreFittedAsAsked) {
    for (const FitCase& c : kFits)
        EXPECT_EQ(fitFilter(c.from, c.to, c.fit), c.filter)
            << c.from.width << "x" << c.from.height << " into " << c.to.width << "x" << c.to.height;
}

// Each case gives a frame count, a tile count, and the frame indices contactSheetFrames must pick.
struct SheetCase {
    int64_t frames;
    int tiles;
    std::vector<int64_t> expected;
};
// The picks land at i × (frames − 1)/(tiles − 1), rounded to nearest with halves rounded up: 119/3
// gives 0, 40, 79, 119, and 99/2 gives 0, 50, 99. With fewer frames than tiles, every frame is
// shown once. One tile shows frame 0, and no frames give no tiles.
const SheetCase kSheets[] = {
    {120, 4, {0, 40, 79, 119}}, {10, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {1, 12, {0}}, {5, 1, {0}},
    {0, 12, {}},                {100, 3, {0, 50, 99}},
};

// The message names the frame and tile counts of a failing case, since EXPECT_EQ on vectors prints
// only their contents.
TEST(ContactSheet, ShowsFirstAndLastFramesAndEvenSpacesBetween) {
    for (const SheetCase& c : kSheets)
        EXPECT_EQ(contactSheetFrames(c.frames, c.tiles), c.expected) << c.frames << " frames, " << c.tiles << " tiles";
}

// The built-in plug-in's own table, read the way the tool reads it.
class ParameterMatching : public ::testing::Test {
protected:
    // The built-in plug-in is loaded once for the whole suite. release() hands its ownership to
    // the static pointer, and TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        plugin = loadPlugin("", "morvanith-render", tools::builtInPlugin()).release();
    }
    static void TearDownTestSuite() {
        delete plugin;
        plugin = nullptr;
    }
    // This pointer is shared by every TEST_F in the suite, including the track test further down,
    // so those tests must only read from it.
    static LoadedPlugin* plugin;
};
LoadedPlugin* ParameterMatching::plugin = nullptr;

// Each case gives a parameter name and value as typed, the parameter's index in the table, the
// float that must be sent, and whether the value was picked from a menu.
struct Accepted {
    const char* name;
    const char* value;
    FFUInt32 index;
    float sent;
    bool menuChoice;
};
// Names match without regard to case, and values are trimmed of spaces. Range ends are inclusive:
// 0.2 and 12 are both accepted. Menu names also match without regard to case ("brush strokes"
// gives 10). A switch takes "on" as 1.
const Accepted kAccepted[] = {
    {"Flow Scale", "3.5", 2, 3.5f, false},     {"flow scale", " 3.5 ", 2, 3.5f, false},
    {"Flow Scale", "0.2", 2, 0.2f, false},     {"Flow Scale", "12", 2, 12.0f, false},
    {"Drift X", "-1", 5, -1.0f, false},        {"Dry Wet", "0", 17, 0.0f, false},
    {"Style", "Smoke", 0, 3.0f, true},         {"Style", "brush strokes", 0, 10.0f, true},
    {"Style", "Custom", 0, 0.0f, true},        {"Style", "4", 0, 4.0f, true},
    {"Quality", "high", 21, 2.0f, true},       {"Quality", "Full 1920", 21, 3.0f, true},
    {"Beat Reveal", "4 Beats", 18, 2.0f, true}, {"Reset", "on", 22, 1.0f, false},
    // A number is the choice's number whatever the names start with; a name is the name.
    {"Beat Reveal", "1", 18, 1.0f, true},      {"Beat Reveal", "1 Beat", 18, 4.0f, true},
    {"Beat Reveal", "1 beat", 18, 4.0f, true}, {"Beat Reveal", "0", 18, 0.0f, true},
};

// None of the accepted parameters is a text parameter, so isText must stay false for each case.
TEST_F(ParameterMatching, ValuesAreSentInTheParameterOwnUnits) {
    for (const Accepted& c : kAccepted) {
        const ParameterSetting setting = plugin->parameters.resolve(c.name, c.value);
        EXPECT_EQ(setting.index, c.index) << c.name << "=" << c.value;
        EXPECT_FLOAT_EQ(setting.value, c.sent) << c.name << "=" << c.value;
        EXPECT_EQ(setting.isMenuChoice, c.menuChoice) << c.name << "=" << c.value;
        EXPECT_FALSE(setting.isText) << c.name;
    }
}

// Each case gives a setting that resolve must refuse, and a piece of the error message that must
// appear in it.
struct Refused {
    const char* name;
    const char* value;
    const char* message;  // part of the error
};
// A value with trailing letters ("3.5x") is refused as a whole, not cut short to its number. An
// unknown name or choice is reported with the closest spelling in the table. A choice number past
// the last one is refused, and so is any value for the spectrum buffer.
const Refused kRefused[] = {
    {"Flow Scale", "12.5", "value 12.5 for \"Flow Scale\" is outside its range 0.2 .. 12"},
    {"Flow Scale", "0.1", "outside its range 0.2 .. 12"},
    {"Audio Flow", "-0.5", "outside its range 0 .. 2"},
    {"Flow Scale", "fast", "\"Flow Scale\" needs a number, not \"fast\""},
    {"Flow Scale", "3.5x", "needs a number"},
    {"Flow Scal", "3", "no parameter \"Flow Scal\"; closest: \"Flow Scale\""},
    {"opacity", "1", "closest: \"FX Opacity\""},
    {"Style", "Smokey", "\"Style\" has no choice \"Smokey\"; closest: \"Smoke\""},
    {"Style", "11", "has no choice numbered 11 (choices: 0 \"Custom\", 1 \"Oil Smear\""},
    {"Beat Reveal", "5", "has no choice numbered 5"},
    {"Quality", "ultra", "choices: \"Draft 640\", \"Normal 960\", \"High 1280\", \"Full 1920\""},
    {"Audio FFT", "1", "\"Audio FFT\" is a buffer the tool fills from the sound"},
    {"Reset", "maybe", "is a switch"},
};

// ADD_FAILURE records a case that returns normally. The message is checked by substring, so each
// case pins only the part of the error text it quotes.
TEST_F(ParameterMatching, MistakesAreNamedWithTheClosestChoices) {
    for (const Refused& c : kRefused) {
        try {
            plugin->parameters.resolve(c.name, c.value);
            ADD_FAILURE() << c.name << "=" << c.value << " was accepted";
        } catch (const ToolError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.name << "=" << c.value << ": " << error.what();
        }
    }
}

// The spectrum parameter's element count must equal kSpectrumBins. Otherwise the analyser's bins
// would not fill the plug-in's buffer exactly.
TEST_F(ParameterMatching, TheSpectrumGoesToTheFftBuffer) {
    const ffglhost::ParameterRecord* spectrum = plugin->parameters.spectrumParameter();
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->name, "Audio FFT");
    EXPECT_EQ(spectrum->elementCount.value_or(0), static_cast<FFUInt32>(kSpectrumBins));
}

// splitAssignment splits at the first "=" only and trims both sides, so "Caption=a=b" keeps "a=b"
// as the value. A missing "=" or an empty name throws.
TEST(ParameterAssignments, SplitAtTheFirstEquals) {
    EXPECT_EQ(splitAssignment("Flow Scale=3.5"), std::make_pair(std::string("Flow Scale"), std::string("3.5")));
    EXPECT_EQ(splitAssignment(" Style = Zoom Trails "), std::make_pair(std::string("Style"), std::string("Zoom Trails")));
    EXPECT_EQ(splitAssignment("Caption=a=b"), std::make_pair(std::string("Caption"), std::string("a=b")));
    EXPECT_THROW(splitAssignment("Flow Scale 3.5"), ToolError);
    EXPECT_THROW(splitAssignment("=3.5"), ToolError);
}

// Each case gives a time in seconds, a tempo, and the bar phase in [0, 1) that barPhase must
// return.
struct PhaseCase {
    double seconds;
    double bpm;
    float phase;
};
const PhaseCase kPhases[] = {
    {0.0, 120.0, 0.0f},   {0.5, 120.0, 0.25f}, {1.0, 120.0, 0.5f},   {2.0, 120.0, 0.0f},
    {2.5, 120.0, 0.25f},  {1.0, 60.0, 0.25f},  {4.0, 60.0, 0.0f},    {0.1, 150.0, 0.0625f},
    {100.0, 90.0, 0.5f},  {3.0, 80.0, 0.0f},
};

TEST(MusicalClock, BarPhaseFollowsFrameTimes) {
    for (const PhaseCase& c : kPhases)
        EXPECT_NEAR(barPhase(c.seconds, c.bpm), c.phase, 1e-6) << c.seconds << " s at " << c.bpm << " bpm";
}

// frameTime computes index × denominator / numerator. At 30000/1001, frame 30000 falls at exactly
// 1001 s, with no drift from a rounded per-frame step.
TEST(MusicalClock, FrameTimesAreExactForFractionalRates) {
    EXPECT_DOUBLE_EQ(frameTime(0, {30, 1}), 0.0);
    EXPECT_DOUBLE_EQ(frameTime(45, {30, 1}), 1.5);
    EXPECT_DOUBLE_EQ(frameTime(30000, {30000, 1001}), 1001.0);
    EXPECT_DOUBLE_EQ(frameTime(1, {24, 1}), 1.0 / 24.0);
}

// Samples a sine at kAnalysisRate. The default phase of 0.3 keeps the wave from starting at zero,
// so the results do not depend on a lucky alignment.
std::vector<float> sine(double frequency, double amplitude, size_t count, double phase = 0.3) {
    std::vector<float> samples(count);
    for (size_t n = 0; n < count; ++n)
        samples[n] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * n / kAnalysisRate + phase));
    return samples;
}

// A frequency of bin × rate / kFftSize fits a whole number of cycles into the window. Its energy
// therefore lands on that bin, and the Hann window spreads exactly half into each neighbour. Bins
// read as amplitude: a full-scale sine reads 1.
TEST(Spectrum, AFullScaleSineOnABinCentreReadsOne) {
    SpectrumAnalyser analyser;
    std::vector<float> bins(kSpectrumBins);
    for (const int bin : {5, 40, 1000}) {
        const double frequency = bin * static_cast<double>(kAnalysisRate) / kFftSize;
        analyser.analyse(sine(frequency, 1.0, kFftSize).data(), 1.0f, bins.data());
        EXPECT_NEAR(bins[bin], 1.0f, 1e-3) << "bin " << bin;
        EXPECT_NEAR(bins[bin - 1], 0.5f, 1e-3) << "Hann leaks half into each neighbour";
        EXPECT_NEAR(bins[bin + 1], 0.5f, 1e-3);
        EXPECT_LT(bins[bin + 3], 1e-3f) << "and nowhere else";
        EXPECT_LT(bins[0], 1e-3f);
    }
}

// Gain multiplies the bin values: amplitude 0.25 at gain 4 reads 1. Silence reads zero in every
// bin whatever the gain.
TEST(Spectrum, GainAndAmplitudeScaleTheBins) {
    SpectrumAnalyser analyser;
    std::vector<float> bins(kSpectrumBins);
    const double frequency = 9 * static_cast<double>(kAnalysisRate) / kFftSize;
    analyser.analyse(sine(frequency, 0.25, kFftSize).data(), 1.0f, bins.data());
    EXPECT_NEAR(bins[9], 0.25f, 1e-3);
    analyser.analyse(sine(frequency, 0.25, kFftSize).data(), 4.0f, bins.data());
    EXPECT_NEAR(bins[9], 1.0f, 4e-3);
    const std::vector<float> silence(kFftSize, 0.0f);
    analyser.analyse(silence.data(), 4.0f, bins.data());
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
}

// Serves samples from memory. read copies up to count samples, returns fewer at the end, and
// returns 0 once the vector is used up.
class VectorSamples final : public SampleSource {
public:
    explicit VectorSamples(std::vector<float> samples) : samples_(std::move(samples)) {}
    size_t read(float* out, size_t count) override {
        const size_t n = std::min(count, samples_.size() - position_);
        std::copy_n(samples_.begin() + static_cast<ptrdiff_t>(position_), n, out);
        position_ += n;
        return n;
    }

private:
    std::vector<float> samples_;
    size_t position_ = 0;
};

// Two frames, each filled with its own number, then an end with a complaint.
class TwoFrames final : public FrameSource {
public:
    // Frame index i is filled with i + 1, so the bytes show which frame was read. Any index from 2
    // on reports the end.
    bool read(int64_t index, std::vector<uint8_t>& rgba) override {
        if (index >= 2) return false;
        rgba.assign(16, static_cast<uint8_t>(index + 1));
        return true;
    }
    std::string endProblem() const override { return "cut short"; }
};

// The frame rate of {1, 1} puts frame 1 at 1 s. Its window of half a window on each side lies
// wholly within the 2 s sine. Amplitude 0.5 at gain 2 reads 1 in bin 40.
TEST(AnalysedSource, EachFrameComesWithTheSpectrumAtItsTime) {
    // 2 s of a sine on bin 40's centre; at 1 fps frame 1's window lies wholly inside it.
    const double frequency = 40 * static_cast<double>(kAnalysisRate) / kFftSize;
    AnalysedSource source(std::make_unique<TwoFrames>(), {1, 1},
                          std::make_unique<VectorSamples>(sine(frequency, 0.5, 2 * kAnalysisRate)), 2.0f);
    EXPECT_TRUE(source.hasSound());
    std::vector<uint8_t> rgba;
    std::vector<float> spectrum;
    ASSERT_TRUE(source.read(0, rgba, spectrum));
    ASSERT_TRUE(source.read(1, rgba, spectrum));
    EXPECT_EQ(rgba, std::vector<uint8_t>(16, 2));
    ASSERT_EQ(spectrum.size(), static_cast<size_t>(kSpectrumBins));
    EXPECT_NEAR(spectrum[40], 1.0f, 4e-3) << "amplitude 0.5 times the gain 2";
    EXPECT_LT(spectrum[60], 1e-3f);
    // After the frames run out, endProblem passes through the FrameSource's own text.
    EXPECT_FALSE(source.read(2, rgba, spectrum));
    EXPECT_EQ(source.endProblem(), "cut short");

    // With no sample source, hasSound is false, and read leaves the spectrum vector empty.
    AnalysedSource silent(std::make_unique<TwoFrames>(), {1, 1}, nullptr, 2.0f);
    EXPECT_FALSE(silent.hasSound());
    ASSERT_TRUE(silent.read(0, rgba, spectrum));
    EXPECT_TRUE(spectrum.empty()) << "no sound, no spectrum: the plug-in's FFT buffer is left alone";
}

// Sample n holds a number that names its position (counting up to 2^23, where floats stop being whole, and
// round again), so a window shows which stream positions it holds; zero means outside the sound.
constexpr int64_t kNumbering = 1 << 23;
// Position p becomes (p mod 2^23) + 1, so a real sample is never 0 and zero can only mean padding
// outside the sound.
float numberAt(int64_t position) { return static_cast<float>(position % kNumbering + 1); }

// Builds count samples in which sample n holds numberAt(n).
std::vector<float> numberedSamples(size_t count) {
    std::vector<float> samples(count);
    for (size_t n = 0; n < count; ++n) samples[n] = numberAt(static_cast<int64_t>(n));
    return samples;
}

// The sound lasts 5 s at 44100 samples a second, which is 220500 samples. At 1/30 s the centre is
// 1470, and at 4.99 s it is 220059. The window at 0 s therefore starts with 2048 zeros, and the
// window at 4.99 s runs past the end into zeros.
TEST(AudioWindowing, WindowsAreCentredOnTheFrameTime) {
    const size_t length = 5 * kAnalysisRate;
    AudioWindow window(std::make_unique<VectorSamples>(numberedSamples(length)));
    std::vector<float> samples(kFftSize);
    struct Case {
        double seconds;
        int64_t firstPosition;
    };
    // Times rise, as frames do; each window starts 2048 samples before round(seconds × rate).
    const Case cases[] = {{0.0, -2048}, {0.5, 22050 - 2048}, {1.0 / 30.0, 1470 - 2048}, {2.0, 88200 - 2048},
                          {4.99, 220059 - 2048}};
    // The cases are listed out of time order. Sorting them asks the window for times in rising
    // order only, as frames would.
    std::vector<Case> ordered(std::begin(cases), std::end(cases));
    std::sort(ordered.begin(), ordered.end(), [](const Case& a, const Case& b) { return a.seconds < b.seconds; });
    for (const Case& c : ordered) {
        window.at(c.seconds, samples.data());
        for (int i = 0; i < kFftSize; ++i) {
            const int64_t position = c.firstPosition + i;
            const float expected = position < 0 || position >= static_cast<int64_t>(length) ? 0.0f : numberAt(position);
            ASSERT_EQ(samples[static_cast<size_t>(i)], expected) << c.seconds << " s, sample " << i;
        }
    }
}

// The test walks 600 s of sound, taking every 97th frame at 30 fps. It checks the middle sample
// against round(t × 44100). Once the window no longer reaches before zero, it also checks that the
// first sample is half a window earlier. numberAt wraps after 2^23 positions, about 190 s, but
// both sides use it, so the comparisons still hold.
TEST(AudioWindowing, LongSoundsKeepOnlyWhatTheNextWindowNeeds) {
    // Ten minutes of sound at 30 frames a second: the window must not hold on to what it has passed.
    const size_t length = 600 * kAnalysisRate;
    AudioWindow window(std::make_unique<VectorSamples>(numberedSamples(length)));
    std::vector<float> samples(kFftSize);
    for (int frame = 0; frame < 600 * 30; frame += 97) {
        window.at(frame / 30.0, samples.data());
        const int64_t centre = std::llround(frame / 30.0 * kAnalysisRate);
        ASSERT_EQ(samples[kFftSize / 2], numberAt(centre)) << "frame " << frame;
        if (centre >= kFftSize / 2) {
            ASSERT_EQ(samples[0], numberAt(centre - kFftSize / 2)) << "frame " << frame;
        }
    }
}

// For barLine(done, total, fps, width), 5 of 20 in a bar of 10 gives 2.5, shown as 2 filled cells.
// The ETA is (20 − 5)/2.5 = 6 s. A count past the total raises the total, a total of 0 drops the
// bar and the ETA, and 0 fps gives "ETA ?". Durations under a minute are whole seconds; 125 s is
// "2:05".
TEST(ProgressText, BarShowsFramesRateAndTimeLeft) {
    EXPECT_EQ(Progress::barLine(5, 20, 2.5, 10), "[##--------] 5/20 frames  2.5 fps  ETA 6 s");
    EXPECT_EQ(Progress::barLine(20, 20, 10.0, 4), "[####] 20/20 frames  10.0 fps  ETA 0 s");
    EXPECT_EQ(Progress::barLine(30, 20, 10.0, 4), "[####] 30/30 frames  10.0 fps  ETA 0 s")
        << "a clip longer than expected never shows more than full";
    EXPECT_EQ(Progress::barLine(7, 0, 3.0, 10), "7 frames  3.0 fps");
    EXPECT_EQ(Progress::barLine(1, 100, 0.0, 4), "[----] 1/100 frames  0.0 fps  ETA ?");
    EXPECT_EQ(Progress::duration(59.4), "59 s");
    EXPECT_EQ(Progress::duration(125.0), "2:05");
}

// streamBlock writes ffmpeg-style progress keys. 1.5 s becomes 1500000 µs. 3725.25 s becomes
// 01:02:05.250000, which is hours, minutes, seconds and microseconds.
TEST(ProgressText, KeyValueStreamLikeFfmpegs) {
    EXPECT_EQ(Progress::streamBlock(45, 120, 15.0, 1.5, "continue"),
              "frame=45\ntotal_frames=120\nfps=15.00\nout_time_us=1500000\nout_time=00:00:01.500000\n"
              "progress=continue\n");
    EXPECT_EQ(Progress::streamBlock(0, 0, 0.0, 3725.25, "end"),
              "frame=0\ntotal_frames=0\nfps=0.00\nout_time_us=3725250000\nout_time=01:02:05.250000\nprogress=end\n");
}

// --- keyframe tracks ---

struct TrackCase {
    toolkit::ParameterTrack::Kind kind;
    toolkit::Interpolation interpolation;
    double seconds;
    float value;
};
// The keys are (1, 0.2), (3, 0.6), (5, 0.6) and (7, 0). Before the first key the value is the
// first key's, and after the last it is the last key's. Linear at 6 s gives 0.3. Smooth at 1.5 s
// has t = 0.25, and 3t² − 2t³ = 0.15625. Hold keeps the earlier key's value until the next key's
// exact time: 2.999 s gives 0.2.
const TrackCase kTrackValues[] = {
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Linear, -1.0, 0.2f},
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Linear, 1.0, 0.2f},
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Linear, 2.0, 0.4f},
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Linear, 3.0, 0.6f},
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Linear, 5.0, 0.6f},
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Linear, 6.0, 0.3f},
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Linear, 99.0, 0.0f},
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Smooth, 1.5, 0.2f + 0.4f * 0.15625f},
    {toolkit::ParameterTrack::Kind::Glide, toolkit::Interpolation::Smooth, 2.0, 0.4f},
    {toolkit::ParameterTrack::Kind::Hold, toolkit::Interpolation::Linear, 2.999, 0.2f},
    {toolkit::ParameterTrack::Kind::Hold, toolkit::Interpolation::Linear, 3.0, 0.6f},
    {toolkit::ParameterTrack::Kind::Hold, toolkit::Interpolation::Linear, 6.5, 0.6f},
};

TEST(Automation, ValuesBetweenKeysGlideOrHold) {
    for (const TrackCase& c : kTrackValues) {
        toolkit::ParameterTrack track;
        track.kind = c.kind;
        track.interpolation = c.interpolation;
        track.keys = {{1.0, 0.2f}, {3.0, 0.6f}, {5.0, 0.6f}, {7.0, 0.0f}};
        EXPECT_NEAR(toolkit::trackValue(track, c.seconds), c.value, 1e-6) << c.seconds << " s";
    }
}

// trackFires reports a key lying after previous and up to now. Starting previous at −1 lets the
// key at 0 fire on frame 0. The key at 2 s fires on frame 60, once each.
TEST(Automation, EventsFireOnTheFirstFrameAtOrPastTheirTime) {
    toolkit::ParameterTrack reset;
    reset.kind = toolkit::ParameterTrack::Kind::Event;
    reset.keys = {{0.0, 1.0f}, {2.0, 1.0f}};
    const double frame = 1.0 / 30.0;
    int fired = 0;
    std::vector<int> frames;
    double previous = -1.0;
    for (int index = 0; index < 90; ++index) {
        const double now = index * frame;
        if (toolkit::trackFires(reset, previous, now)) {
            ++fired;
            frames.push_back(index);
        }
        previous = now;
    }
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(frames, (std::vector<int>{0, 60}));
}

// resolveTrack swaps the typed name for the table's spelling. It picks Glide for a number, Hold
// for a menu, and Event for Reset. Menu names become numbers ("smoke" becomes 3). formatTrack
// writes them back with the table's names, and writes event keys as bare times.
TEST_F(ParameterMatching, TracksAreCheckedLikeParameters) {
    const toolkit::ParameterTrack flow =
        toolkit::resolveTrack(toolkit::parseTrack("flow", "0:0.2, 4:1"), plugin->parameters);
    EXPECT_EQ(flow.name, "Flow");
    EXPECT_EQ(flow.kind, toolkit::ParameterTrack::Kind::Glide);
    ASSERT_EQ(flow.keys.size(), 2u);
    EXPECT_FLOAT_EQ(flow.keys[1].value, 1.0f);
    const toolkit::ParameterTrack style =
        toolkit::resolveTrack(toolkit::parseTrack("Style", "0:Oil Smear, 2:smoke"), plugin->parameters);
    EXPECT_EQ(style.kind, toolkit::ParameterTrack::Kind::Hold);
    EXPECT_TRUE(style.isMenuChoice);
    EXPECT_FLOAT_EQ(style.keys[1].value, 3.0f);
    const toolkit::LookTrack written = toolkit::lookTrack(style, plugin->parameters.find("Style"));
    EXPECT_EQ(toolkit::formatTrack(written), "0:Oil Smear, 2:Smoke");
    const toolkit::ParameterTrack reset = toolkit::resolveTrack(toolkit::parseTrack("Reset", "2, 6.5"), plugin->parameters);
    EXPECT_EQ(reset.kind, toolkit::ParameterTrack::Kind::Event);
    EXPECT_EQ(toolkit::formatTrack(toolkit::lookTrack(reset, plugin->parameters.find("Reset"))), "2, 6.5");

    // Each tuple gives a track name, its keys, and a piece of the expected error. Tracks get the
    // same checks as single settings, plus one for a key that has no value.
    const std::tuple<const char*, const char*, const char*> refused[] = {
        {"Flw", "1:0.5", "no parameter \"Flw\"; closest: \"Flow\""},
        {"Flow", "1", "key at 1 s for \"Flow\" has no value"},
        {"Audio FFT", "0:1", "is a buffer"},
        {"Flow", "0:2", "outside its range 0 .. 1"},
        {"Style", "0:Chalk", "\"Style\" has no choice \"Chalk\""},
    };
    for (const auto& [name, keys, message] : refused) {
        try {
            toolkit::resolveTrack(toolkit::parseTrack(name, keys), plugin->parameters);
            ADD_FAILURE() << name;
        } catch (const ToolError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

// --- outputs put in place together ---

std::string contents(const std::string& path) {
    // Reads a whole file as text. A missing file gives an empty string.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// stage returns a path to write in place of the destination. commit puts every staged file in
// place or none. Dropping the StagedOutputs without commit discards its files and the folders made
// with makeFolders.
TEST(StagedOutputs, AllFilesOrNone) {
    char pattern[] = "/tmp/staged-outputs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/a.txt") << "old a";
    {
        // The second destination is a folder, so it cannot be replaced: the first must come back as it was.
        mkdir((folder + "/b.txt").c_str(), 0755);
        StagedOutputs outputs;
        std::ofstream(outputs.stage(folder + "/a.txt")) << "new a";
        std::ofstream(outputs.stage(folder + "/b.txt")) << "new b";
        EXPECT_THROW(outputs.commit(), ToolError);
        EXPECT_EQ(contents(folder + "/a.txt"), "old a");
        // The blocking folder is removed so that only a.txt and the new folder remain for the
        // count at the end.
        rmdir((folder + "/b.txt").c_str());
    }
    {
        StagedOutputs outputs;
        outputs.makeFolders(folder + "/new/deeper/c.txt");
        std::ofstream(outputs.stage(folder + "/new/deeper/c.txt")) << "c";
        std::ofstream(outputs.stage(folder + "/a.txt")) << "newer a";
        // Dropped without commit: nothing changes, and the folders made for it go again.
    }
    EXPECT_EQ(contents(folder + "/a.txt"), "old a");
    struct stat status {};
    // The folder made for the dropped outputs must be gone, not left empty.
    EXPECT_NE(stat((folder + "/new").c_str(), &status), 0);
    {
        StagedOutputs outputs;
        outputs.makeFolders(folder + "/new/c.txt");
        std::ofstream(outputs.stage(folder + "/new/c.txt")) << "c";
        std::ofstream(outputs.stage(folder + "/a.txt")) << "newer a";
        outputs.commit();
    }
    EXPECT_EQ(contents(folder + "/a.txt"), "newer a");
    EXPECT_EQ(contents(folder + "/new/c.txt"), "c");
    // Only the outputs are left: no staging folder, no second name of a replaced file.
    int entries = 0;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir)) entries += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
    closedir(dir);
    // The two entries are a.txt and the folder "new".
    EXPECT_EQ(entries, 2);
    std::error_code cleanupError;  // a scratch folder left behind is harmless
    std::filesystem::remove_all(folder, cleanupError);
}

// --- encoder commands per codec ---

TEST(EncoderCommand, EachCodecHasItsEncoderPixelFormatAndContainer) {
    // Each case gives an output path, a codec, and a run of arguments that must appear together in
    // the ffmpeg command. std::search finds them as one unbroken run.
    struct Case {
        const char* path;
        Codec codec;
        std::vector<std::string> expected;  // consecutive arguments that must appear
    };
    // Hap gets vflip, and its sides are padded up to multiples of 4. VP9 maps the sound input's
    // first audio stream and encodes it with libopus. A Matroska file copies the PCM sound as it
    // is.
    const Case cases[] = {
        {"a.mp4", Codec::H264, {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"}},
        {"a.mov", Codec::ProRes4444, {"-c:v", "prores_ks", "-profile:v", "4", "-vendor", "apl0", "-pix_fmt", "yuva444p10le"}},
        {"a.mov", Codec::ProRes422HQ, {"-profile:v", "3", "-vendor", "apl0", "-pix_fmt", "yuv422p10le"}},
        {"a.mov", Codec::HapAlpha, {"-c:v", "hap", "-format", "hap_alpha"}},
        {"a.mov", Codec::HapQ, {"-format", "hap_q"}},
        {"a.webm", Codec::Vp9, {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-crf", "31"}},
        {"a.webm", Codec::Vp9, {"-map", "1:a:0", "-c:a", "libopus"}},
        {"a.mov", Codec::Hap, {"-vf", "vflip,pad=ceil(iw/4)*4:ceil(ih/4)*4"}},
        {"a.mkv", Codec::H264, {"-c:a", "copy", "-f", "matroska"}},
    };
    for (const Case& c : cases) {
        VideoEncoding encoding;
        encoding.path = c.path;
        encoding.codec = c.codec;
        encoding.width = 64;
        encoding.height = 36;
        encoding.frameRate = {30, 1};
        encoding.soundPath = "in.wav";
        encoding.soundCodec = "pcm_s16le";
        encoding.soundStart = 2.5;
        encoding.duration = 1.0;
        const std::vector<std::string> command = encoderCommand(encoding, "out.tmp");
        EXPECT_NE(std::search(command.begin(), command.end(), c.expected.begin(), c.expected.end()), command.end())
            << c.path << " " << codecInfo(c.codec).name << ": " << c.expected.front();
        // -ss and -t come before the sound's -i, so ffmpeg seeks the sound input itself to 2.5 s
        // and reads 1 s of it. The "file:" prefix makes ffmpeg read the path as a plain file.
        const std::vector<std::string> seek = {"-ss", "2.500000", "-t", "1.000000", "-i", "file:in.wav"};
        EXPECT_NE(std::search(command.begin(), command.end(), seek.begin(), seek.end()), command.end())
            << "the sound starts where the picture does";
        EXPECT_EQ(command.back(), "out.tmp");
    }
    // Every container a codec lists must also pass containerTakes, so the table and the check
    // cannot disagree.
    for (const CodecInfo& info : codecTable())
        for (const char* container : info.containers) EXPECT_TRUE(containerTakes(info.codec, container));
    EXPECT_FALSE(containerTakes(Codec::Hap, "mp4"));
    EXPECT_EQ(defaultCodecFor("mov"), Codec::ProRes4444);
    EXPECT_EQ(defaultCodecFor("webm"), Codec::Vp9);
    EXPECT_EQ(defaultCodecFor("mp4"), Codec::H264);
    EXPECT_FALSE(defaultCodecFor("avi"));
}

// Each case gives a container name, its default codecs for a named file and for a pipe, and its
// muxers for each. NUT is only for pipes: it has no file codec or file muxer, but a pipe gets
// H.264 and the nut muxer.
TEST(CodecTable, EachContainerNamesItsMuxerAndDefaultCodec) {
    struct Case {
        const char* name;
        std::optional<Codec> fileCodec;  // for a file with this extension
        std::optional<Codec> pipeCodec;  // for -o - --format NAME
        const char* fileMuxer;
        const char* pipeMuxer;
    };
    const Case cases[] = {
        {"mp4", Codec::H264, Codec::H264, "mp4", "mp4"},
        {"mov", Codec::ProRes4444, Codec::ProRes4444, "mov", "mov"},
        {"mkv", Codec::H264, Codec::H264, "matroska", "matroska"},
        {"webm", Codec::Vp9, Codec::Vp9, "webm", "webm"},
        {"nut", std::nullopt, Codec::H264, "", "nut"},
        {"avi", std::nullopt, std::nullopt, "", ""},
        {"png", std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaultCodecFor(c.name), c.fileCodec) << c.name;
        EXPECT_EQ(defaultPipeCodecFor(c.name), c.pipeCodec) << c.name;
        EXPECT_EQ(muxerFor(c.name), c.fileMuxer) << c.name;
        EXPECT_EQ(pipeMuxerFor(c.name), c.pipeMuxer) << c.name;
    }
    // NUT follows Matroska's codec list, but HapQ is refused for it.
    EXPECT_TRUE(containerTakes(Codec::ProRes422HQ, "nut")) << "a pipe's NUT takes what Matroska takes";
    EXPECT_FALSE(containerTakes(Codec::HapQ, "nut"));
    EXPECT_EQ(codecListContainer("nut"), "mkv");
    for (const CodecInfo& info : codecTable()) EXPECT_EQ(codecByName(info.name), info.codec) << info.name;
    EXPECT_FALSE(codecByName("H264")) << "names are matched exactly";
}

// All help and documentation texts come from the codec table. highestCrf is 63, the VP9 maximum.
// Each codec must have one help line and one markdown row, in table order.
TEST(CodecTexts, HelpErrorsAndDocumentationComeFromTheTable) {
    EXPECT_EQ(videoExtensionsText(), ".mp4, .mov, .mkv, .webm");
    EXPECT_EQ(pipeFormatsText(), "mp4, mov, mkv, webm or nut");
    EXPECT_EQ(codecContainersText(Codec::Vp9), ".webm, .mkv");
    EXPECT_EQ(highestCrf(), 63);
    EXPECT_EQ(crfHelpText(), "Quality for h264 (0-51, default 18) and vp9 (0-63, default 31); lower is better");
    const std::string help = codecHelpText();
    EXPECT_EQ(help.rfind("Video codec (default by extension: .mp4/.mkv h264, .mov prores-4444, .webm vp9):", 0), 0u)
        << help;
    const std::string markdown = codecTableMarkdown();
    std::istringstream rows(markdown);
    std::string row;
    // The first row is the header. The second read skips the separator row beneath it.
    std::getline(rows, row);
    EXPECT_EQ(row, "| `--codec` | what | alpha | containers | default for | `--crf` |");
    std::getline(rows, row);
    for (const CodecInfo& info : codecTable()) {
        const std::string line = std::string("\n  ") + info.name + ": " + info.description + " (" +
                                 codecContainersText(info.codec) + ")";
        EXPECT_NE(help.find(line), std::string::npos) << info.name << " in:\n" << help;
        ASSERT_TRUE(std::getline(rows, row)) << info.name << " has no row";
        EXPECT_EQ(row.rfind(std::string("| `") + info.name + "` | " + info.description + " | " +
                                (info.keepsAlpha ? "yes" : "no") + " | ",
                            0),
                  0u)
            << row;
    }
    EXPECT_NE(markdown.find("| `prores-4444` | ProRes 4444 with 16-bit alpha: for editing and compositing | yes | `.mov` `.mkv` "
                            "| `.mov` |  |\n"),
              std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("| `h264` | H.264 (x264, 4:2:0, --preset), no alpha: plays everywhere | no | `.mp4` `.mov` `.mkv` | "
                            "`.mp4` `.mkv` | 0–51, default 18 |\n"),
              std::string::npos)
        << markdown;
    // After the last codec's row nothing may follow, so there is exactly one row for each codec.
    EXPECT_FALSE(std::getline(rows, row)) << "one row a codec, nothing after: " << row;
}

// Lists a folder's entry names, sorted, so two listings compare the same whatever the directory
// order.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeFile, ReplacesAFileOrLeavesItAsItWasWithNothingBeside) {
    // The folder name carries the process id, so runs at the same time write to separate folders.
    const std::string folder = std::filesystem::temp_directory_path() / ("whole-file-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder + "/taken");
    const std::string path = folder + "/state.txt";
    replaceFileWhole(path, "one\n");
    replaceFileWhole(path, "two\n");
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    EXPECT_EQ(contents.str(), "two\n");
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"state.txt", "taken"}));

    struct Case {
        std::string path;
        std::string reason;
    };
    // Each case gives a path and the exact error text replaceFileWhole must throw. The text is the
    // bare system error text. After each failure, the folder must still hold only its two entries.
    const Case cases[] = {{folder + "/missing/state.txt", "No such file or directory"},
                          {folder + "/taken", "Is a directory"}};
    for (const Case& c : cases) {
        try {
            replaceFileWhole(c.path, "x");
            ADD_FAILURE() << c.path << " was written";
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()), c.reason) << c.path;
        }
        EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"state.txt", "taken"})) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/taken"));
    std::error_code cleanupError;  // a scratch folder left behind is harmless
    std::filesystem::remove_all(folder, cleanupError);
}

TEST(AlignedTable, ColumnsLineUpAndNoLineEndsInSpaces) {
    // Each column is padded to its widest cell plus two spaces. Trailing empty cells are dropped,
    // so the "X" row has no trailing spaces.
    EXPECT_EQ(ffglhost::alignedTable({{"Name", "Type", "Values"}, {"Flow Scale", "standard", "0 .. 4"}, {"X", "", ""}}),
              "Name        Type      Values\n"
              "Flow Scale  standard  0 .. 4\n"
              "X\n");
}

// Averages the absolute difference over every byte, alpha included. Both vectors must be the same
// size.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

// paintTestScene(time, width, height, out) fills width × height RGBA bytes. The scene must change
// within half a second, and painting the same time twice must give the same bytes. Every pixel
// must be opaque, with more than 20 different red values.
TEST(BuiltInScene, MovesIsColourfulAndOpaque) {
    std::vector<uint8_t> first, later;
    paintTestScene(0.0, 96, 54, first);
    paintTestScene(0.5, 96, 54, later);
    ASSERT_EQ(first.size(), size_t{96} * 54 * 4);
    EXPECT_GT(meanDifference(first, later), 4.0) << "half a second later the picture has moved";
    std::vector<uint8_t> again;
    paintTestScene(0.5, 96, 54, again);
    EXPECT_EQ(again, later) << "a pure function of time";
    int distinctReds[256] = {};
    for (size_t i = 0; i < first.size(); i += 4) {
        EXPECT_EQ(first[i + 3], 255);
        distinctReds[first[i]] = 1;
    }
    EXPECT_GT(std::accumulate(std::begin(distinctReds), std::end(distinctReds), 0), 20) << "not flat";
}

// Each row's pixels are packed as 24-bit RGB. Row 2 in memory holds exactly the strip's two
// colours, and row height − 3 holds more. That shows memory starts at the bottom of the picture,
// as GL stores rows.
TEST(BuiltInScene, CheckerStripIsAtTheBottomInGlRowOrder) {
    const int width = 160, height = 90;
    std::vector<uint8_t> rgba;
    paintTestScene(0.0, width, height, rgba);
    // The strip is two flat colours; everywhere else the background is a gradient.
    const auto coloursInRow = [&](int row) {
        std::set<uint32_t> colours;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(row) * width + x) * 4];
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
        return colours.size();
    };
    EXPECT_EQ(coloursInRow(2), 2u) << "the first rows in memory are the bottom of the picture";
    EXPECT_GT(coloursInRow(height - 3), 2u);
}

// A capacity of 2 makes the producer wait while the consumer catches up. Values arrive in the
// order pushed. Once the queue is closed and drained, pop returns nullopt.
TEST(StageQueue, HandsOverInOrderAndEndsWhenClosed) {
    BoundedQueue<int> queue(2);
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(queue.push(i));
        queue.close();
    });
    for (int i = 0; i < 100; ++i) {
        const std::optional<int> value = queue.pop();
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, i);
    }
    EXPECT_FALSE(queue.pop());
    producer.join();
}

// Each thread may still be waiting or may not have started when abandon is called. Either way,
// push must return false and pop must return nothing once the queue is abandoned. The value
// already queued is dropped as well.
TEST(StageQueue, AbandoningReleasesBothSides) {
    BoundedQueue<int> full(1);
    ASSERT_TRUE(full.push(1));
    std::thread blockedProducer([&] { EXPECT_FALSE(full.push(2)); });
    BoundedQueue<int> empty(1);
    std::thread blockedConsumer([&] { EXPECT_FALSE(empty.pop()); });
    full.abandon();
    empty.abandon();
    blockedProducer.join();
    blockedConsumer.join();
    EXPECT_FALSE(full.pop()) << "what was queued is dropped";
}

}  // namespace
