// morvanith-render run as a user runs it, on inputs made here with ffmpeg's test sources: the files it
// writes (probed with ffprobe), what their pictures show, and how it fails.
#include "render_tool.h"

namespace {

using namespace render_test;
using toolkit::PngImage;

// --- the files a render writes ---

using RenderedFiles = RenderTool;

// With no input the tool renders its built-in scene; 12 frames at 24 fps give the 0.5 s duration
// checked below.
TEST_F(RenderedFiles, BuiltInSceneBecomesAnMp4AndAContactSheet) {
    const ToolRun r = render({"--size", "160x90", "--fps", "24", "--frames", "12", "-o", path("scene.mp4"),
                          "--contact-sheet", path("sheet.png"), "--sheet-tiles", "6"});
    ASSERT_EQ(r.status, 0) << describe(r);
    auto info = probe(path("scene.mp4"));
    EXPECT_EQ(info["stream.0.codec_type"], "video");
    EXPECT_EQ(info["stream.0.codec_name"], "h264");
    EXPECT_EQ(info["stream.0.width"], "160");
    EXPECT_EQ(info["stream.0.height"], "90");
    EXPECT_EQ(info["stream.0.nb_read_frames"], "12");
    EXPECT_NEAR(std::stod(info["format.duration"]), 0.5, 0.01);
    // probe's keys are flattened stream and format fields, so a missing second stream means no
    // audio was written.
    EXPECT_EQ(info.count("stream.1.codec_type"), 0u) << "the scene has no sound";

    const PngImage sheet = toolkit::readPng(path("sheet.png"));
    // Six 160x90 tiles, four to a row, with 4-pixel gaps around them.
    EXPECT_EQ(sheet.width, 4 * 160 + 5 * 4);
    EXPECT_EQ(sheet.height, 2 * 90 + 3 * 4);
    // A deviation above 10 shows the sheet is not a flat colour.
    EXPECT_GT(lumaDeviation(sheet), 10.0);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"scene.mp4", "sheet.png"})) << "no temporary file left";
}

TEST_F(RenderedFiles, VideoWithSoundKeepsItsLengthAndItsSound) {
    // Without size or rate options the output keeps the clip's 160x90, 24 frames and one second,
    // as the checks below require.
    const ToolRun r = render({clipWithSound(), "-o", path("out.mp4")});
    ASSERT_EQ(r.status, 0) << describe(r);
    auto info = probe(path("out.mp4"));
    EXPECT_EQ(info["stream.0.codec_type"], "video");
    EXPECT_EQ(info["stream.0.width"], "160");
    EXPECT_EQ(info["stream.0.height"], "90");
    EXPECT_EQ(info["stream.0.nb_read_frames"], "24");
    EXPECT_NEAR(std::stod(info["stream.0.duration"]), 1.0, 0.01);
    EXPECT_EQ(info["stream.1.codec_type"], "audio");
    EXPECT_EQ(info["stream.1.codec_name"], "aac") << "AAC is copied through";
    EXPECT_NEAR(std::stod(info["stream.1.duration"]), 1.0, 0.05);
}

TEST_F(RenderedFiles, SizeRateAndLengthOptionsShapeTheVideo) {
    struct Case {
        std::vector<std::string> options;
        const char* width;
        const char* height;
        const char* frames;
    };
    const Case cases[] = {
        {{"--size", "96x54"}, "96", "54", "24"},
        {{"--fps", "12"}, "160", "90", "12"},
        {{"--duration", "0.5"}, "160", "90", "12"},
        {{"--frames", "5", "--size", "33x17"}, "34", "18", "5"},  // 4:2:0 pads odd sizes by one
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = path("shaped" + std::to_string(n++) + ".mkv");
        // Every output is .mkv and must still carry the clip's sound whatever option shapes the
        // picture.
        std::vector<std::string> arguments = {clipWithSound(), "-q", "-o", out};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun r = render(arguments);
        ASSERT_EQ(r.status, 0) << describe(r);
        auto info = probe(out);
        EXPECT_EQ(info["stream.0.width"], c.width) << out;
        EXPECT_EQ(info["stream.0.height"], c.height) << out;
        EXPECT_EQ(info["stream.0.nb_read_frames"], c.frames) << out;
        EXPECT_EQ(info["stream.1.codec_type"], "audio") << out;
    }
}

TEST_F(RenderedFiles, PngSequenceAndSingleFrameAgree) {
    // renderFrames writes a PNG sequence into the named folder and reads it back; the clip's 24
    // frames become f_000 to f_023.
    const std::vector<PngImage> sequence = renderFrames("sequence", {clipWithSound()});
    ASSERT_EQ(sequence.size(), 24u);
    EXPECT_EQ(filesIn(path("sequence")).front(), "f_000.png");
    EXPECT_EQ(filesIn(path("sequence")).back(), "f_023.png");
    for (const int frame : {0, 7, 23}) {
        const std::string single = path("frame" + std::to_string(frame) + ".png");
        // --frame picks one frame by index; its pixels must match the sequence frame exactly, so
        // rendering one frame gives the same picture as that frame in a full run.
        const ToolRun r = render({clipWithSound(), "-q", "-o", single, "--frame", std::to_string(frame)});
        ASSERT_EQ(r.status, 0) << describe(r);
        const PngImage image = toolkit::readPng(single);
        EXPECT_EQ(image.width, kWidth);
        EXPECT_EQ(largestDifference(image, sequence[static_cast<size_t>(frame)]), 0) << "frame " << frame;
    }
    // A single PNG with no --frame must match the sequence's last frame.
    const ToolRun last = render({clipWithSound(), "-q", "-o", path("last.png")});
    ASSERT_EQ(last.status, 0) << describe(last);
    EXPECT_EQ(largestDifference(toolkit::readPng(path("last.png")), sequence.back()), 0)
        << "without --frame a single PNG shows the last frame";
}

TEST_F(RenderedFiles, StillImageIsShownForTheWholeRender) {
    // A single 120x80 picture from ffmpeg's testsrc source.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=120x80:rate=1", "-frames:v", "1", path("still.png")});
    const std::vector<PngImage> frames =
        renderFrames("still-frames", {path("still.png"), "--fps", "24", "--duration", "0.25"});
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0].width, 120);
    EXPECT_EQ(frames[0].height, 80);
    // The first and last frames must differ, although every input frame is the same still.
    EXPECT_GT(meanDifference(frames[0], frames[5]), 0.5) << "the paint moves over the still picture";
}

// --- what the pictures show ---

using RenderedPictures = RenderTool;

TEST_F(RenderedPictures, PaintMovesAwayFromTheInputAndIsNotFlat) {
    // inputFrames decodes the clip's own frames for comparison with the painted output.
    const std::vector<PngImage> input = inputFrames(clipWithSound());
    const std::vector<PngImage> output = renderFrames("painted", {clipWithSound(), "--style", "Storm"});
    ASSERT_EQ(input.size(), 24u);
    ASSERT_EQ(output.size(), 24u);
    // Only the middle and the last frame are checked.
    for (const size_t frame : {size_t{12}, size_t{23}}) {
        EXPECT_GT(meanDifference(output[frame], input[frame]), 6.0) << "frame " << frame << " is painted over";
        EXPECT_GT(lumaDeviation(output[frame]), 20.0) << "frame " << frame << " is not flat";
    }
    // The middle and last frames must also differ from each other.
    EXPECT_GT(meanDifference(output[12], output[23]), 2.0) << "the paint keeps moving";
}

TEST_F(RenderedPictures, DryWetZeroReproducesTheInput) {
    const std::vector<PngImage> input = inputFrames(clipWithSound());
    // With Dry Wet at 0, each frame may differ from its input frame by a largest difference of at
    // most 1.
    const std::vector<PngImage> output = renderFrames("dry", {clipWithSound(), "-p", "Dry Wet=0", "--style", "Storm"});
    ASSERT_EQ(output.size(), input.size());
    for (size_t frame = 0; frame < output.size(); ++frame)
        EXPECT_LE(largestDifference(output[frame], input[frame]), 1) << "frame " << frame;
}

TEST_F(RenderedPictures, EachStyleChangesTheOutput) {
    const std::vector<std::string> styles = {"Oil Smear", "Smoke", "Swirl", "Brush Strokes"};
    std::vector<PngImage> lastFrames;
    for (const std::string& style : styles) {
        const std::string out = path(style + ".png");
        // The built-in scene at 12 frames and 160x90, with only the style changing; the single PNG
        // holds the last frame, as an earlier test shows.
        const ToolRun r = render({"--size", "160x90", "--frames", "12", "--style", style, "-q", "-o", out});
        ASSERT_EQ(r.status, 0) << describe(r);
        lastFrames.push_back(toolkit::readPng(out));
    }
    // All six pairs of the four styles must differ by a mean of more than 1.
    for (size_t a = 0; a < styles.size(); ++a)
        for (size_t b = a + 1; b < styles.size(); ++b)
            EXPECT_GT(meanDifference(lastFrames[a], lastFrames[b]), 1.0) << styles[a] << " vs " << styles[b];
}

TEST_F(RenderedPictures, ParametersAfterAStyleOverrideIt) {
    const std::vector<std::string> base = {"--size", "160x90", "--frames", "12", "--style", "Storm", "-q", "-o"};
    std::vector<std::string> plain = base, edited = base;
    plain.push_back(path("storm.png"));
    // The same Storm render, with Flow, Flow Evolve and Smear set to 0 after the style. If the
    // style's values won over these -p options, the two pictures would match.
    edited.insert(edited.end(), {path("storm-still.png"), "-p", "Flow=0", "-p", "Flow Evolve=0", "-p", "Smear=0"});
    ASSERT_EQ(render(plain).status, 0);
    ASSERT_EQ(render(edited).status, 0);
    EXPECT_GT(meanDifference(toolkit::readPng(path("storm.png")), toolkit::readPng(path("storm-still.png"))), 1.0);
}

TEST_F(RenderedPictures, SameInputGivesIdenticalFiles) {
    // sound() writes a WAV from the ffmpeg expression given, here a 54 Hz sine.
    const std::string loud = sound("loud.wav", "sin(2*PI*54*t)");
    const std::vector<std::string> options = {clipWithSound(), "--audio", loud, "-p", "Audio Flow=2", "--style",
                                              "Swirl", "--bpm", "128", "-p", "Beat Reveal=2 Beats"};
    renderFrames("first", options);
    renderFrames("second", options);
    const std::vector<std::string> files = filesIn(path("first"));
    ASSERT_EQ(files.size(), 24u);
    // Both folders must hold the same file names before their bytes are compared one by one.
    ASSERT_EQ(filesIn(path("second")), files);
    for (const std::string& file : files)
        EXPECT_EQ(readFile(path("first/" + file)), readFile(path("second/" + file))) << file << " differs";
}

TEST_F(RenderedPictures, SoundChangesTheOutputOnlyWhenAudioFlowIsUp) {
    const std::string loud = sound("loud.wav", "sin(2*PI*54*t)");
    const std::string silent = sound("silent.wav", "0");
    struct Case {
        const char* audioFlow;
        bool soundShows;
    };
    // At Audio Flow 0, loud and silent sound must give the same pixels on every frame; at 2 the
    // last frames must differ.
    const Case cases[] = {{"0", false}, {"2", true}};
    for (const Case& c : cases) {
        const std::string flow = std::string("Audio Flow=") + c.audioFlow;
        // No input clip, so the built-in scene renders, and only the sound file differs between
        // the two runs of a case.
        const std::vector<std::string> common = {"--size", "160x90", "--fps", "24", "--frames", "18", "-p", flow};
        std::vector<std::string> withLoud = common, withSilence = common;
        withLoud.insert(withLoud.end(), {"--audio", loud});
        withSilence.insert(withSilence.end(), {"--audio", silent});
        // The folder names carry the case's value, so the four renders do not overwrite each
        // other.
        const std::vector<PngImage> a = renderFrames(std::string("loud-") + c.audioFlow, withLoud);
        const std::vector<PngImage> b = renderFrames(std::string("silent-") + c.audioFlow, withSilence);
        ASSERT_EQ(a.size(), 18u);
        ASSERT_EQ(b.size(), 18u);
        if (c.soundShows)
            EXPECT_GT(meanDifference(a.back(), b.back()), 1.0) << flow;
        else
            for (size_t frame = 0; frame < a.size(); ++frame)
                EXPECT_EQ(largestDifference(a[frame], b[frame]), 0) << flow << ", frame " << frame;
    }
}

TEST_F(RenderedPictures, BeatRevealLandsOnTheBeat) {
    // One beat a second at 24 fps: frame 24 is on the second beat, frame 36 half-way to the third. The reveal
    // flash lets the live picture through on the beat.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=24:duration=2", "-c:v", "libx264", "-pix_fmt",
            "yuv420p", path("long.mp4")});
    // 1.6 s at 24 fps is 38.4 frames, enough to reach frame 36; the size check below asks only for
    // 37.
    const std::vector<PngImage> output =
        renderFrames("beat", {path("long.mp4"), "--duration", "1.6", "--style", "Storm", "-p", "Beat Reveal=1 Beat",
                              "-p", "Reveal Amount=1", "--bpm", "60"});
    const std::vector<PngImage> input = inputFrames(path("long.mp4"));
    ASSERT_GE(output.size(), 37u);
    // On the beat the output must be much closer to the input than half-way between beats: below
    // 70% of the off-beat difference.
    const double onBeat = meanDifference(output[24], input[24]);
    const double offBeat = meanDifference(output[36], input[36]);
    EXPECT_LT(onBeat, 0.7 * offBeat) << "on the beat " << onBeat << ", between beats " << offBeat;

    // Without the reveal the tempo changes nothing; with it, it moves the flashes.
    struct Case {
        const char* reveal;
        bool tempoShows;
    };
    // With the reveal off, 60 and 90 bpm must give identical frames throughout; with it on, some
    // frame must differ by more than 1.
    for (const Case& c : {Case{"Off", false}, Case{"1 Beat", true}}) {
        const std::string reveal = std::string("Beat Reveal=") + c.reveal;
        const std::vector<std::string> common = {"--size", "160x90", "--fps", "24", "--frames", "20", "--style",
                                                 "Storm", "-p", reveal, "-p", "Reveal Amount=1"};
        std::vector<std::string> slow = common, fast = common;
        slow.insert(slow.end(), {"--bpm", "60"});
        fast.insert(fast.end(), {"--bpm", "90"});
        const std::vector<PngImage> a = renderFrames(std::string("bpm60-") + c.reveal, slow);
        const std::vector<PngImage> b = renderFrames(std::string("bpm90-") + c.reveal, fast);
        ASSERT_EQ(a.size(), b.size());
        double largest = 0.0;
        // The largest mean difference over all frames decides each case.
        for (size_t frame = 0; frame < a.size(); ++frame) largest = std::max(largest, meanDifference(a[frame], b[frame]));
        if (c.tempoShows)
            EXPECT_GT(largest, 1.0) << reveal;
        else
            EXPECT_EQ(largest, 0.0) << reveal;
    }
}

// --- failures: one line, a non-zero exit, nothing written ---

using RenderFailures = RenderTool;

TEST_F(RenderFailures, SayWhatIsWrongAndWriteNothing) {
    // A text file named like a video, used below as bad video, bad sound and a bad plug-in file.
    std::ofstream(path("text.mp4")) << "not a video\n";
    const std::string silent = sound("silent.wav", "0");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Status 1 is expected for bad inputs and values, and 2 for a malformed --size and an
    // unsupported output extension.
    const Case cases[] = {
        {{path("missing.mp4")}, 1, "'" + path("missing.mp4") + "' does not exist"},
        {{path("text.mp4")}, 1, "cannot read '" + path("text.mp4") + "' as video, image or sound: Invalid data"},
        {{silent}, 1, "has no picture (no video stream)"},
        {{"--audio", path("text.mp4")}, 1, "cannot read '" + path("text.mp4") + "'"},
        {{"--plugin", path("text.mp4")}, 1, "plug-in: cannot load '" + path("text.mp4") + "'"},
        {{"--plugin", environment("NOT_A_PLUGIN")}, 1, "is not an FFGL plug-in: it exports no plugMain"},
        {{"--plugin", environment("REFUSING_PLUGIN")}, 1, "refuses to make an instance (FF_INSTANTIATE_GL)"},
        {{"--plugin", path("nowhere.so")}, 1, "plug-in file '" + path("nowhere.so") + "' does not exist"},
        {{"-p", "Flow Scal=3"}, 1, "the plug-in has no parameter \"Flow Scal\"; closest: \"Flow Scale\""},
        {{"-p", "Flow Scale=30"}, 1, "value 30 for \"Flow Scale\" is outside its range 0.2 .. 12"},
        {{"--opacity", "1.5"}, 1, "value 1.5 for \"FX Opacity\" is outside its range 0 .. 1"},
        {{"--style", "Smokey"}, 1, "\"Style\" has no choice \"Smokey\"; closest: \"Smoke\""},
        {{"-p", "Flow Scale"}, 1, "needs the form NAME=VALUE"},
        {{clipWithSound(), "--frame", "99", "-o", path("out.png")}, 1, "--frame 99 is past the end"},
        {{"--size", "big"}, 2, "--size"},
        {{"-o", path("out.avi")}, 2, "use .mp4, .mov, .mkv, .webm or .png"},
        {{"--look", path("none.look")}, 1, "cannot read look '" + path("none.look") + "'"},
        {{"--key", "Flw=0:1"}, 1, "--key: the plug-in has no parameter \"Flw\"; closest: \"Flow\""},
        {{"--key", "Flow=1:0.5, 0:1"}, 1, "the keys for \"Flow\" must go forward in time"},
    };
    // Matches whole arguments only, so a path that merely contains "-o" does not count.
    const auto has = [](const std::vector<std::string>& arguments, const char* option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    for (const Case& c : cases) {
        // Every case renders a few small frames into the test folder unless it says otherwise.
        std::vector<std::string> arguments = c.arguments;
        // Defaults are added only when the case lacks them, so a case's own -o, --size or --frame
        // wins, and a --frame case gets no --frames.
        if (!has(arguments, "-o")) arguments.insert(arguments.end(), {"-o", path("out.mp4")});
        if (!has(arguments, "--size")) arguments.insert(arguments.end(), {"--size", "64x36"});
        if (!has(arguments, "--frame")) arguments.insert(arguments.end(), {"--frames", "3"});
        // A contact sheet is always requested, so each failing run is also checked for leaving no
        // sheet behind.
        arguments.insert(arguments.end(), {"--contact-sheet", path("sheet.png")});
        const ToolRun r = render(arguments);
        std::string joined;
        for (const std::string& argument : c.arguments) joined += argument + " ";
        EXPECT_EQ(r.status, c.status) << joined << describe(r);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << joined << "\nexpected: " << c.message << "\n" << describe(r);
        // One style for every error, usage errors included: one line, the last.
        const size_t lastLine = r.err.rfind('\n', r.err.size() - 2);
        const std::string last = r.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        EXPECT_EQ(last.rfind("morvanith-render: error: ", 0), 0u) << "one line, and the last: " << r.err;
        // Only the files the test made itself may remain: the text file, the silent WAV and
        // clip.mp4.
        for (const std::string& file : filesIn(folder)) {
            EXPECT_TRUE(file == "text.mp4" || file == "silent.wav" || file == "clip.mp4")
                << joined << "left " << file << " behind";
        }
    }
}

// --- the plug-in: listing, and a plug-in file instead of the built-in one ---

using PluginChoice = RenderTool;

TEST_F(PluginChoice, ListParamsNamesThePlugInAsFfglInfoDoes) {
    const ToolRun listed = render({"--list-params"});
    ASSERT_EQ(listed.status, 0) << describe(listed);
    // FFGL_INFO run on the plug-in file gives an independent listing to compare against.
    const ToolRun info = run({environment("FFGL_INFO"), environment("MORVANITH_PLUGIN")});
    ASSERT_EQ(info.status, 0) << describe(info);
    // The same plug-in, so the same identity; only the "File:" line names where it came from. The table is
    // the user's: values as --param takes them.
    const auto identity = [](const std::string& text) {
        // The identity runs from the line starting "ID:" up to the text's first blank line, so the
        // File line stays outside the comparison.
        const size_t start = text.find("\nID:");
        return text.substr(start, text.find("\n\n") - start);
    };
    EXPECT_EQ(identity(listed.out), identity(info.out));
    EXPECT_NE(listed.out.find("File:             built-in"), std::string::npos) << listed.out;

    const ToolRun external = render({"--list-params", "--plugin", environment("MORVANITH_PLUGIN")});
    ASSERT_EQ(external.status, 0) << describe(external);
    // Given the same file through --plugin, everything from the ID line on, the parameter table
    // included, must match the built-in listing.
    EXPECT_EQ(external.out.substr(external.out.find("\nID:")), listed.out.substr(listed.out.find("\nID:")));
}

TEST_F(PluginChoice, PluginFileIsDrivenLikeTheBuiltInOne) {
    const std::vector<PngImage> input = inputFrames(clipWithSound());
    // Twelve frames through the plug-in loaded from the file; the last one, frame 11, must be
    // painted and not flat, like the built-in output.
    const std::vector<PngImage> output =
        renderFrames("external", {clipWithSound(), "--plugin", environment("MORVANITH_PLUGIN"), "--frames", "12"});
    ASSERT_EQ(output.size(), 12u);
    EXPECT_GT(meanDifference(output[11], input[11]), 3.0) << "painted";
    EXPECT_GT(lumaDeviation(output[11]), 20.0);
}

TEST_F(PluginChoice, HelpSaysHowEachPlugInKeepsTime) {
    // Help exits 0 and names both clocks; an unknown option is a usage error with status 2.
    const ToolRun help = render({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("wall clock"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("frame clock"), std::string::npos) << help.out;
    const ToolRun wrong = render({"--no-such-option"});
    EXPECT_EQ(wrong.status, 2) << describe(wrong);
}

}  // namespace
