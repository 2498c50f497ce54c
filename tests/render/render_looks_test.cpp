// morvanith-render's parameters as a user and a script see them: looks saved and loaded, keyframes applied per
// frame, choices by name or number, the values a render will use, --list-params as text and JSON, the
// key=value progress stream, --help, --version and the benchmark's own options.
#include "render_tool.h"
#include "toolkit/codec_texts.h"

#include <nlohmann/json.hpp>

namespace {

using namespace render_test;

using Looks = RenderTool;

TEST_F(Looks, SaveLoadSaveGivesTheSameFileAndTheSameRender) {
    // No input clip is given: only the style, parameters and keys are written to the look.
    const ToolRun saved = render({"--style", "Smoke", "-p", "Flow=0.3", "-p", "Beat Reveal=4 Beats", "--key",
                                  "Dry Wet=0:0.5, 1:1", "--key", "Reset=0.5", "--save-look", path("looks/smoke.look")});
    ASSERT_EQ(saved.status, 0) << describe(saved);
    const std::string text = readFile(path("looks/smoke.look"));
    // The style first, every value by name in its own units, choices by name, the keys after.
    EXPECT_EQ(text.find("# Look for "), 0u) << text;
    // Flow Scale and Quality were never given on the command line. Their presence shows that every
    // parameter is saved, defaults included, in a fixed order after the style.
    EXPECT_NE(text.find("\nStyle = Smoke\nFlow = 0.3\nFlow Scale = 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nBeat Reveal = 4 Beats\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nQuality = Normal 960\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n[keys]\nDry Wet = 0:0.5, 1:1\nReset = 0.5\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Audio FFT"), std::string::npos) << "the sound's buffer is no part of a look";

    const ToolRun again = render({"--look", path("looks/smoke.look"), "--save-look", path("again.look")});
    ASSERT_EQ(again.status, 0) << describe(again);
    // Loading a look and saving it again must reproduce the file byte for byte.
    EXPECT_EQ(readFile(path("again.look")), text);

    // The look renders what the options it came from render.
    const std::vector<PngImage> fromOptions = renderFrames(
        "options", {clipWithSound(), "--frames", "8", "--style", "Smoke", "-p", "Flow=0.3", "-p",
                    "Beat Reveal=4 Beats", "--key", "Dry Wet=0:0.5, 1:1", "--key", "Reset=0.5"});
    const std::vector<PngImage> fromLook =
        renderFrames("look", {clipWithSound(), "--frames", "8", "--look", path("looks/smoke.look")});
    ASSERT_EQ(fromOptions.size(), 8u);
    ASSERT_EQ(fromLook.size(), 8u);
    // A largest difference of 0 on each of the 8 frames means the look and the options render
    // identical pixels.
    for (size_t i = 0; i < fromLook.size(); ++i) EXPECT_EQ(largestDifference(fromOptions[i], fromLook[i]), 0) << i;
}

TEST_F(Looks, ParamWinsOverTheLookAndMistakesNameTheLine) {
    std::ofstream(path("mine.look")) << "# mine\nStyle = Liquid\nFlow = 0.9\n";
    const ToolRun printed = render({"--look", path("mine.look"), "-p", "Flow=0.1", "--print-params"});
    ASSERT_EQ(printed.status, 0) << describe(printed);
    // -p is applied after the look, so the file's Flow 0.9 becomes 0.1 while its Style stays.
    EXPECT_NE(printed.out.find("\nStyle = Liquid\nFlow = 0.1\n"), std::string::npos) << printed.out;

    std::ofstream(path("bad.look")) << "Style = Liquid\n\nFlw Scale = 3\n";
    const ToolRun bad = render({"--look", path("bad.look"), "--print-params"});
    // A bad look exits with 1, while the command-line mistakes in Conventions exit with 2.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("morvanith-render: error: look '" + path("bad.look") +
                           "' line 3: the plug-in has no parameter \"Flw Scale\"; closest: \"Flow Scale\""),
              std::string::npos)
        << describe(bad);
}

using Keyframes = RenderTool;

TEST_F(Keyframes, ValuesChangeOnTheirFramesTheSameOnEveryRun) {
    // Dry Wet 0 shows the input itself: the keys switch the effect on half-way through the clip.
    const std::vector<std::string> keyed = {clipWithSound(), "--frames", "24", "--key", "Dry Wet=0:0, 0.49:0, 0.5:1"};
    const std::vector<PngImage> input = inputFrames(clipWithSound());
    const std::vector<PngImage> first = renderFrames("first", keyed);
    const std::vector<PngImage> second = renderFrames("second", keyed);
    ASSERT_EQ(first.size(), 24u);
    ASSERT_EQ(second.size(), 24u);
    for (size_t frame = 0; frame < 24; ++frame) {
        // The same keyed options rendered twice must give identical pixels on every frame.
        EXPECT_EQ(largestDifference(first[frame], second[frame]), 0) << "frame " << frame << " differs between runs";
        // Frames 11 and 12, around the switch, are checked by neither test: only frames below 11
        // must be the input, and only frames from 13 on must be painted.
        if (frame < 11) {
            EXPECT_LT(meanDifference(first[frame], input[frame]), 1.0) << "frame " << frame << " is the input";
        }
        if (frame >= 13) {
            EXPECT_GT(meanDifference(first[frame], input[frame]), 2.0) << "frame " << frame << " is painted";
        }
    }
    // A switch of style part-way changes the picture from then on only.
    const std::vector<PngImage> oil = renderFrames("oil", {clipWithSound(), "--frames", "24", "--style", "Oil Smear"});
    const std::vector<PngImage> switched =
        renderFrames("switched", {clipWithSound(), "--frames", "24", "--key", "Style=0:Oil Smear, 0.5:Wind"});
    ASSERT_EQ(switched.size(), 24u);
    for (size_t frame = 0; frame < 12; ++frame) EXPECT_EQ(largestDifference(oil[frame], switched[frame]), 0) << frame;
    EXPECT_GT(meanDifference(oil[20], switched[20]), 1.0);
}

using Choices = RenderTool;

TEST_F(Choices, ANumberIsTheChoiceNumberAndTheUserSeesTheValues) {
    // A bare number is a choice index, so 1 picks the second choice, 8 Beats. The text "1 Beat"
    // instead picks a choice by its name.
    const ToolRun byNumber = render({"-p", "Beat Reveal=1", "--print-params"});
    ASSERT_EQ(byNumber.status, 0) << describe(byNumber);
    EXPECT_NE(byNumber.out.find("\nBeat Reveal = 8 Beats\n"), std::string::npos) << byNumber.out;
    const ToolRun byName = render({"-p", "Beat Reveal=1 Beat", "--print-params"});
    EXPECT_NE(byName.out.find("\nBeat Reveal = 1 Beat\n"), std::string::npos) << byName.out;

    const ToolRun verbose = render({"-v", "--size", "64x36", "--frames", "2", "-p", "Flow=0.25", "-o",
                                    path("v.mp4")});
    ASSERT_EQ(verbose.status, 0) << describe(verbose);
    // With no input clip, the verbose summary shows the frame rate of 30/1 that the render uses.
    EXPECT_NE(verbose.err.find("morvanith-render: render: 64x36 at 30/1 fps, 2 frames"), std::string::npos)
        << verbose.err;
    EXPECT_NE(verbose.err.find("set \"Flow\" = 0.25"), std::string::npos) << verbose.err;
}

using Listing = RenderTool;

TEST_F(Listing, ParametersAsATableAndAsJson) {
    const ToolRun text = render({"--list-params"});
    ASSERT_EQ(text.status, 0) << describe(text);
    std::istringstream lines(text.out);
    std::string line, styleRow;
    // rfind from position 0 is a starts-with test; the last line beginning with "Style " is kept
    // as the style's row.
    while (std::getline(lines, line))
        if (line.rfind("Style ", 0) == 0) styleRow = line;
    EXPECT_NE(styleRow.find("  Oil Smear "), std::string::npos) << "the default by name: " << text.out;
    EXPECT_NE(styleRow.find("  0 Custom, 1 Oil Smear, 2 Liquid,"), std::string::npos) << text.out;
    // A choice parameter's row lists its numbered choices and must not show a numeric range.
    EXPECT_EQ(styleRow.find("0 .. 1"), std::string::npos) << styleRow;

    const ToolRun json = render({"--list-params", "--json"});
    ASSERT_EQ(json.status, 0) << describe(json);
    // parse throws on malformed output, which fails the test.
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["plugin"]["source"], "built-in");
    const nlohmann::json& parameters = document["parameters"];
    ASSERT_EQ(parameters.size(), 25u);
    EXPECT_EQ(parameters[0]["name"], "Style");
    EXPECT_EQ(parameters[0]["default"], "Oil Smear");
    // Index 3 is Smoke, following the numbering 0 Custom, 1 Oil Smear, 2 Liquid shown in the text
    // listing.
    EXPECT_EQ(parameters[0]["choices"][3], "Smoke");
    EXPECT_EQ(parameters[2]["name"], "Flow Scale");
    EXPECT_FLOAT_EQ(parameters[2]["min"].get<float>(), 0.2f);
    EXPECT_FLOAT_EQ(parameters[2]["max"].get<float>(), 12.0f);
}

TEST_F(Listing, ProgressStreamOfKeyValueBlocks) {
    // --progress with "-" sends the key=value blocks to standard output even with -q.
    const ToolRun r = render({"--size", "64x36", "--frames", "5", "-q", "--progress", "-", "-o", path("p.mp4")});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_NE(r.out.find("frame=5\ntotal_frames=5\n"), std::string::npos) << r.out;
    // "progress=end\n" is 13 characters long, so the stream must finish with exactly that block.
    EXPECT_EQ(r.out.substr(r.out.size() - 13), "progress=end\n") << r.out;
    const ToolRun file = render({"--size", "64x36", "--frames", "3", "-q", "--progress", path("progress.txt"), "-o",
                                 path("p2.mp4")});
    ASSERT_EQ(file.status, 0) << describe(file);
    // 3 frames at the default 30 fps last 0.1 s, which is the out_time of the final block.
    EXPECT_NE(readFile(path("progress.txt")).find("out_time=00:00:00.100000\nprogress=end\n"), std::string::npos)
        << readFile(path("progress.txt"));
}

using Conventions = RenderTool;

TEST_F(Conventions, HelpVersionAndOneErrorStyle) {
    const ToolRun version = render({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("morvanith-render 1.", 0), 0u) << version.out;

    const ToolRun help = render({"--help"});
    EXPECT_EQ(help.status, 0);
    // 130 and 143 are the usual shell statuses for termination by SIGINT and SIGTERM: 128 plus the
    // signal number.
    for (const char* option : {"--output", "--codec", "--frame", "--contact-sheet", "--sheet-tiles", "-y", "-n",
                               "--style", "--quality", "--opacity", "--param", "--look", "--save-look", "--key",
                               "--print-params", "--list-params", "--json", "--plugin", "--fps", "--start", "--frames",
                               "--duration", "--size", "--fit", "--bpm", "--audio", "--audio-gain", "--crf", "--preset",
                               "--quiet", "--verbose", "--progress", "--version", "--format", "hap-alpha", "prores-4444",
                               "Exit status", "130", "143"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Each expected help line is built from toolkit's codec table and its containers text, so the
    // expectation follows the table.
    for (const toolkit::CodecInfo& info : toolkit::codecTable()) {
        const std::string line = std::string(info.name) + ": " + info.description + " (" +
                                 toolkit::codecContainersText(info.codec) + ")";
        EXPECT_NE(help.out.find(line), std::string::npos) << line << " in:\n" << help.out;
    }
    EXPECT_NE(help.out.find(toolkit::crfHelpText()), std::string::npos) << help.out;

    // The three mistakes are an unknown option, an unreadable size and two inputs. Each must exit
    // with 2 and an error line in the tool's one format.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--fram", "3"}, {"--size", "big"}, {"a.mp4", "b.mp4"}}) {
        const ToolRun r = render(wrong);
        EXPECT_EQ(r.status, 2) << describe(r);
        EXPECT_EQ(r.err.rfind("morvanith-render: error: ", 0), 0u) << describe(r);
    }
    // The suggestion lists both options that are close to the misspelling, in this order.
    EXPECT_NE(render({"--fram", "3"}).err.find("closest: --frame --frames"), std::string::npos);

    // The benchmark program's path comes from the environment.
    const std::string bench = environment("MORVANITH_RENDER_BENCH");
    const ToolRun benchHelp = run({bench, "--help"});
    EXPECT_EQ(benchHelp.status, 0) << describe(benchHelp);
    EXPECT_NE(benchHelp.out.find("Usage: morvanith-render-bench [SECONDS]"), std::string::npos) << benchHelp.out;
    // Seeing "fps" here would mean --help had also run the benchmark and printed its results.
    EXPECT_EQ(benchHelp.out.find("fps"), std::string::npos) << "no benchmark was run";
    const ToolRun benchVersion = run({bench, "--version"});
    EXPECT_EQ(benchVersion.out.rfind("morvanith-render-bench 1.", 0), 0u) << benchVersion.out;
    const ToolRun benchWrong = run({bench, "--nonsense"});
    EXPECT_EQ(benchWrong.status, 2);
    // The benchmark follows the same error convention as the renderer: status 2 and its own name
    // as the prefix.
    EXPECT_EQ(benchWrong.err.rfind("morvanith-render-bench: error: ", 0), 0u) << describe(benchWrong);
}

}  // namespace
