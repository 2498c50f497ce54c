// morvanith-render hosting a plug-in file of another kind than Morvanith: the probe, which counts the rising
// edges of its "Reset" event (each turns its colour), logs, and reports the loudest element of a 64-element
// FFT buffer.
#include "render_tool.h"

#include "toolkit/version.h"

#include <array>
#include <fstream>
#include <sstream>

namespace {

using namespace render_test;
using toolkit::PngImage;

// A 1.5 s run at 4 fps gives six frames, so the tests below can count frames from a duration.
// SetUp stops the test when PROBE_PLUGIN is unset or empty, so no run starts without a probe.
class HostedPlugin : public RenderTool {
protected:
    void SetUp() override {
        RenderTool::SetUp();
        probe = environment("PROBE_PLUGIN");
        ASSERT_FALSE(probe.empty()) << "PROBE_PLUGIN names the probe plug-in";
    }
    ToolRun renderProbe(std::vector<std::string> arguments) {
        // The plug-in, size and rate go in front, so each test's own arguments come after them.
        arguments.insert(arguments.begin(), {"--plugin", probe, "--size", "32x18", "--fps", "4"});
        return render(arguments);
    }
    std::string probe;
};

using Colour = std::array<int, 3>;

// Compares whole lines, not substrings, so "loudest FFT element 1" does not match a line that ends
// in "14".
bool hasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    std::string each;
    while (std::getline(lines, each))
        if (each == line) return true;
    return false;
}

// Takes red, green and blue of the top-left pixel; alpha is left out.
Colour firstPixel(const PngImage& image) { return {image.rgba[0], image.rgba[1], image.rgba[2]}; }

// The probe's colour after N presses: hue N/4, then saturation 0.5 and brightness 0.75 (set by the probe).
const Colour kAfterPresses[] = {{255, 0, 0}, {143, 191, 96}, {96, 191, 191}};

// Allows each channel to be off by up to 2 from the expected value.
void expectColour(const PngImage& image, const Colour& expected, const std::string& what) {
    const Colour got = firstPixel(image);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], expected[c], 2) << what << ": (" << got[0] << ", " << got[1] << ", " << got[2] << ")";
}

TEST_F(HostedPlugin, AnEventFiresAtEveryKeyAndIsReleasedBetween) {
    mkdir(path("frames").c_str(), 0755);
    const ToolRun r = renderProbe({"--duration", "1.5", "--key", "Reset=0.5, 1", "-q", "-o", path("frames/f_%03d.png")});
    ASSERT_EQ(r.status, 0) << describe(r);
    const std::vector<std::string> files = filesIn(path("frames"));
    ASSERT_EQ(files.size(), 6u);
    // At 4 fps, frames 2 and 4 fall at the keys of Reset, 0.5 s and 1 s. The count steps there and
    // holds in the frames between, so a key counts as one rising edge, not one per frame.
    const struct {
        size_t frame;
        int presses;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    for (const auto& c : cases)
        expectColour(toolkit::readPng(path("frames/" + files[c.frame])), kAfterPresses[c.presses],
                     "frame " + std::to_string(c.frame) + " (" + std::to_string(c.presses) + " presses)");
}

// The first frame still has the colour of zero presses, so a choice given with -p is not counted
// as a Reset edge.
TEST_F(HostedPlugin, AChoiceSetUpFrontPressesNoEventOfThePlugIn) {
    const ToolRun r = renderProbe({"--duration", "0.5", "-p", "Shape=Ring", "-q", "-o", path("shape.png")});
    ASSERT_EQ(r.status, 0) << describe(r);
    expectColour(toolkit::readPng(path("shape.png")), kAfterPresses[0], "a choice given with -p");
}

TEST_F(HostedPlugin, ASmallFftBufferSpansTheWholeSpectrum) {
    // 64 elements over 0-22050 Hz: 344.5 Hz each.
    const struct {
        int hertz;
        int element;
    } cases[] = {{300, 0}, {5000, 14}, {15000, 43}};
    // Each tone lands in the element of its frequency divided by 344.5 Hz, rounded down: 5000 /
    // 344.5 = 14.5 gives 14, 15000 / 344.5 = 43.5 gives 43, and 300 gives 0.
    for (const auto& c : cases) {
        const std::string tone = sound("tone" + std::to_string(c.hertz) + ".wav",
                                       "sin(2*PI*" + std::to_string(c.hertz) + "*t)");
        // -y is needed because every case writes the same tone.png; without it the second run
        // would refuse the existing file.
        const ToolRun r = renderProbe({"--duration", "0.5", "--audio", tone, "-q", "-o", path("tone.png"), "-y"});
        ASSERT_EQ(r.status, 0) << describe(r);
        EXPECT_TRUE(hasLine(r.err, "plug-in Live Probe: loudest FFT element " + std::to_string(c.element)))
            << c.hertz << " Hz: " << r.err;
    }
}

TEST_F(HostedPlugin, ThePlugInsLogGoesToStderrAndItLearnsTheToolsVersion) {
    const ToolRun r = renderProbe({"--duration", "0.25", "-q", "-o", path("log.png")});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_TRUE(hasLine(r.err, "plug-in Live Probe: created an instance")) << r.err;
    // The probe logs the host's name and version, so this line shows the tool passed its own
    // version to the plug-in.
    EXPECT_TRUE(hasLine(r.err, std::string("plug-in Live Probe: host morvanith-render ") + toolkit::projectVersion()))
        << r.err;
}

// Trailing newlines are dropped first, so "a\nb\n\n" gives "b"; text with no newline comes back
// whole.
std::string lastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const size_t newline = trimmed.find_last_of('\n');
    return newline == std::string::npos ? trimmed : trimmed.substr(newline + 1);
}

// rfind at position 0 is a prefix test on each name in the folder.
std::vector<std::string> stagingFolders(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : filesIn(folder))
        if (name.rfind(".morvanith-render-partial-", 0) == 0) found.push_back(name);
    return found;
}

TEST_F(HostedPlugin, APlugInThatCrashesIsNamedAndNoOutputChanges) {
    {
        // The stream is closed at the end of its scope, so the older bytes are on disk before the
        // tool starts.
        std::ofstream(path("out.mp4")) << "what was there before";
    }
    // A video: its encoder writes into the staging folder from the first frame on.
    const ToolRun crashed = renderProbe({"--duration", "0.5", "-p", "Crash=1", "-q", "-y", "-o", path("out.mp4")});
    EXPECT_EQ(crashed.status, 3) << describe(crashed);
    EXPECT_EQ(lastLine(crashed.err), "morvanith-render: error: the plug-in '" + probe + "' crashed (SIGSEGV)")
        << crashed.err;
    EXPECT_EQ(readFile(path("out.mp4")), "what was there before");
    // Exactly one staging folder is left, which proves the crash skipped the tool's cleanup.
    ASSERT_EQ(stagingFolders(folder).size(), 1u) << "the crashed run leaves its staging folder";

    // The next run into the folder clears what the dead one left.
    const ToolRun next = renderProbe({"--duration", "0.25", "-q", "-o", path("next.png")});
    ASSERT_EQ(next.status, 0) << describe(next);
    EXPECT_TRUE(stagingFolders(folder).empty());
    EXPECT_EQ(readFile(path("out.mp4")), "what was there before");
}

// The first 60 KB of a real plug-in file: its headers promise far more. Loading it must not reach the loader.
TEST_F(HostedPlugin, ACutShortPlugInFileIsRefusedBeforeLoading) {
    const std::string whole = readFile(environment("MORVANITH_PLUGIN"));
    // 61440 bytes is 60 KB; the real file must be longer, or the cut copy would be whole.
    ASSERT_GT(whole.size(), 61440u);
    {
        std::ofstream(path("cut.so"), std::ios::binary) << whole.substr(0, 61440);
    }
    const struct {
        const char* name;
        std::vector<std::string> command;
    } cases[] = {
        {"ffgl-info", {environment("FFGL_INFO"), path("cut.so")}},
        {"morvanith-render", {tool, "--plugin", path("cut.so"), "--duration", "0.25", "-q", "-o", path("cut.png")}},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.command);
        EXPECT_EQ(r.status, 1) << c.name << ": " << describe(r);
        EXPECT_FALSE(r.err.empty()) << c.name;
        // The last line equals the whole text, minus trailing newlines, only when the text holds
        // no newline before its end.
        EXPECT_EQ(lastLine(r.err), r.err.substr(0, r.err.find_last_not_of('\n') + 1)) << c.name << ": one line";
        EXPECT_NE(r.err.find("cut short"), std::string::npos) << c.name << ": " << r.err;
    }
    // No cut.png shows the tool refused before rendering any frame.
    EXPECT_FALSE(exists(path("cut.png")));
}

}  // namespace
