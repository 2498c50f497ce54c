// morvanith-render's pictures as shot and its files as VJ hosts load them: every codec with the alpha it can
// carry (checked with ffprobe and a decoded pixel), rotated and non-square footage kept in shape, --size
// fitting, --start, and a truncated input that is reported.
#include "render_tool.h"

namespace {

using namespace render_test;

// The first frame's first pixel, decoded by ffmpeg as RGBA (VP9's alpha needs libvpx's decoder).
std::vector<int> firstPixel(const std::string& file, bool vp9) {
    // ffmpeg applies options placed before -i to that input, so the decoder choice must be
    // inserted ahead of it rather than after.
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error"};
    if (vp9) arguments.insert(arguments.end(), {"-c:v", "libvpx-vp9"});
    // Raw RGBA on standard output is four bytes per pixel, row by row, so bytes 0 to 3 are the
    // top-left pixel's red, green, blue and alpha.
    arguments.insert(arguments.end(), {"-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    int status = 0;
    const std::string bytes = toolkit::runAndCapture(arguments, status);
    // A failed decode or a short output gives an empty vector, which the callers' size check of 4
    // turns into a failed assertion instead of an out-of-range read.
    if (status != 0 || bytes.size() < 4) return {};
    // Going through uint8_t keeps bytes above 127 positive where char is signed; an alpha of 255
    // would otherwise come back as -1.
    return {static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]), static_cast<uint8_t>(bytes[2]),
            static_cast<uint8_t>(bytes[3])};
}

using Formats = RenderTool;

// Each case renders the same six frames at half FX Opacity, then checks the codec, pixel format,
// frame count, sound codec, width and the first pixel's alpha against the row.
TEST_F(Formats, EachCodecInItsContainerKeepsTheAlphaItCan) {
    struct Case {
        std::string output;
        std::string codec;  // --codec, empty for the container's default
        // codecName and pixelFormat are the codec_name and pix_fmt ffprobe must report; alpha says
        // whether the first pixel should come out about half transparent or fully opaque.
        std::string codecName;
        std::string pixelFormat;
        bool alpha;
        std::string soundCodec;
    };
    // An empty codec means the extension alone decides, so .mov by itself is expected to give
    // ProRes 4444 with alpha. The three HAP variants share the codec name hap and differ only in
    // pixel format.
    const Case cases[] = {
        {"h264.mp4", "", "h264", "yuv420p", false, "aac"},
        {"h264.mkv", "", "h264", "yuv420p", false, "aac"},
        {"prores4444.mov", "", "prores", "yuva444p12le", true, "aac"},
        {"prores422.mov", "prores", "prores", "yuv422p10le", false, "aac"},
        {"hap.mov", "hap", "hap", "rgb0", false, "aac"},
        {"hapalpha.mov", "hap-alpha", "hap", "rgba", true, "aac"},
        {"hapq.mov", "hap-q", "hap", "rgb0", false, "aac"},
        {"vp9.webm", "", "vp9", "yuv420p", true, "opus"},
    };
    const std::string clip = clipWithSound();
    for (const Case& c : cases) {
        // 66 is not a multiple of 4, so HAP's block padding becomes visible, while 38 is even.
        // Opacity 0.5 is what makes the alpha check meaningful.
        std::vector<std::string> arguments = {clip,  "--frames", "6", "--size", "66x38", "-p", "FX Opacity=0.5",
                                              "-q", "-o",       path(c.output)};
        // --codec is added only for rows that need something other than the container's default.
        if (!c.codec.empty()) arguments.insert(arguments.end(), {"--codec", c.codec});
        const ToolRun r = render(arguments);
        ASSERT_EQ(r.status, 0) << c.output << ": " << describe(r);
        auto info = probe(path(c.output));
        EXPECT_EQ(info["stream.0.codec_name"], c.codecName) << c.output;
        EXPECT_EQ(info["stream.0.pix_fmt"], c.pixelFormat) << c.output;
        EXPECT_EQ(info["stream.0.nb_read_frames"], "6") << c.output;
        // Stream 0 is the picture and stream 1 the sound in every output; WebM expects opus where
        // the others expect aac.
        EXPECT_EQ(info["stream.1.codec_name"], c.soundCodec) << c.output << ": the input's sound goes along";
        // HAP pads to whole 4x4 blocks; the others keep the size or pad to even.
        const int width = std::stoi(info["stream.0.width"]);
        // 66 / 4 = 16.5, so HAP rounds up to 17 blocks, which is 68 pixels; every other codec must
        // keep 66 exactly.
        EXPECT_TRUE(width == 66 || (c.codecName == "hap" && width == 68)) << c.output << " " << width;
        if (c.codecName == "vp9") {
            // The row for VP9 expects pix_fmt yuv420p although alpha is true, so the container's
            // alpha_mode tag is the only sign in the probe that alpha is there.
            EXPECT_EQ(info["stream.0.tags.alpha_mode"], "1") << "VP9 stores alpha beside";
        }
        const std::vector<int> pixel = firstPixel(path(c.output), c.codecName == "vp9");
        ASSERT_EQ(pixel.size(), 4u) << c.output;
        if (c.alpha) {
            // 0.5 × 255 = 127.5; the tolerance of 3 allows for rounding and lossy coding of the
            // alpha plane.
            EXPECT_NEAR(pixel[3], 128, 3) << c.output << ": half the effect's opacity is half transparent";
        } else {
            // A codec without alpha must decode as fully opaque 255, not as a half value carried
            // over from the effect.
            EXPECT_EQ(pixel[3], 255) << c.output;
        }
    }
    // PNG frames carry alpha too.
    const ToolRun r = render({clip, "--frames", "2", "--size", "66x38", "-p", "FX Opacity=0.5", "-q", "-o",
                              path("f_%02d.png")});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(probe(path("f_01.png"))["stream.0.pix_fmt"], "rgba");
    // The rgba array's index 3 is the top-left pixel's alpha. PNG is lossless, so the tolerance
    // here is 1 rather than the 3 used for the video codecs.
    EXPECT_NEAR(toolkit::readPng(path("f_01.png")).rgba[3], 128, 1);
}

// Each pair is a --format value and the codec that format must default to when the output is
// standard output.
TEST_F(Formats, AVideoGoesToStandardOutputInAStatedContainer) {
    for (const auto& [format, codec] : {std::pair<const char*, const char*>{"nut", "h264"}, {"mov", "prores"},
                                        {"webm", "vp9"}, {"mp4", "h264"}}) {
        // "-o -" leaves no extension to infer a container from, so --format supplies it.
        const ToolRun r = render({clipWithSound(), "--frames", "5", "--size", "64x36", "-q", "-o", "-", "--format",
                                  format});
        ASSERT_EQ(r.status, 0) << format << ": " << describe(r);
        const std::string file = path(std::string("piped.") + format);
        // The captured standard output is written to a file with the format's extension so that
        // probe can read it.
        std::ofstream(file, std::ios::binary) << r.out;
        auto info = probe(file);
        EXPECT_EQ(info["stream.0.codec_name"], codec) << format;
        EXPECT_EQ(info["stream.0.nb_read_frames"], "5") << format;
        EXPECT_EQ(info["stream.0.width"], "64") << format;
    }
    // Without --format, writing to standard output is a usage error with status 2, and the message
    // names the option to use.
    const ToolRun missing = render({"-o", "-"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("give its container with --format"), std::string::npos) << describe(missing);
}

using Shapes = RenderTool;

TEST_F(Shapes, RotatedAndNonSquareFootageKeepsItsShape) {
    const std::string plain = path("plain.mp4");
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=24:duration=0.5", "-c:v", "libx264", "-pix_fmt",
            "yuv420p", plain});
    // A phone's portrait clip: stored landscape with a quarter turn for display.
    const std::string rotated = path("rotated.mp4");
    // "-c copy" only changes metadata: the stored pictures stay 160x90 landscape, with a rotate
    // tag of 90.
    ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated});
    const std::string wide = path("wide.mp4");
    // setsar=2 marks each pixel as twice as wide as it is tall, so the stored 160x90 displays as
    // 320x90.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=24:duration=0.5", "-vf", "setsar=2", "-c:v", "libx264",
            "-pix_fmt", "yuv420p", wide});

    struct Case {
        std::string input;
        std::vector<std::string> extra;
        int width;
        int height;
    };
    // With no --size, the output takes the displayed shape: 90x160 upright, or 320x90 in square
    // pixels. With --size 160x90, every fit mode must give exactly that frame.
    const Case cases[] = {
        {rotated, {}, 90, 160},
        {wide, {}, 320, 90},
        {rotated, {"--size", "160x90"}, 160, 90},
        {rotated, {"--size", "160x90", "--fit", "cover"}, 160, 90},
        {rotated, {"--size", "160x90", "--fit", "stretch"}, 160, 90},
    };
    for (const Case& c : cases) {
        // -y lets each case overwrite the previous case's shaped.mp4; Dry Wet 0 keeps the effect
        // from altering the picture.
        std::vector<std::string> arguments = {c.input, "--frames", "2", "-p", "Dry Wet=0", "-q", "-y", "-o",
                                              path("shaped.mp4")};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        ToolRun r = render(arguments);
        ASSERT_EQ(r.status, 0) << describe(r);
        auto info = probe(path("shaped.mp4"));
        // The extra-option count tells apart cases that share the same input in a failure message.
        EXPECT_EQ(info["stream.0.width"], std::to_string(c.width)) << c.input << " " << c.extra.size();
        EXPECT_EQ(info["stream.0.height"], std::to_string(c.height)) << c.input << " " << c.extra.size();
    }

    // Fitted into a landscape frame, the upright picture has black bars left and right; cover and stretch
    // have none. Dry Wet 0 shows the input as decoded.
    const auto column = [&](const std::string& fit, int x) {
        // Each fit mode writes its own PNG, named after the mode.
        const ToolRun r = render({rotated, "--frames", "1", "--size", "160x90", "--fit", fit, "-p", "Dry Wet=0", "-q",
                                  "-y", "-o", path(fit + ".png")});
        EXPECT_EQ(r.status, 0) << describe(r);
        const toolkit::PngImage image = toolkit::readPng(path(fit + ".png"));
        // brightest is the largest red, green or blue value anywhere in column x; the index (y ×
        // width + x) × 4 + c walks down that column.
        int brightest = 0;
        for (int y = 0; y < image.height; ++y)
            for (int c = 0; c < 3; ++c)
                brightest = std::max(brightest, int(image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + c]));
        return brightest;
    };
    // Under contain, the upright picture scaled to height 90 is 90 × 90 / 160 ≈ 51 pixels wide,
    // centred in 160. Columns 2 and 157 therefore fall in the roughly 55-pixel bars, and column 80
    // falls in the picture.
    EXPECT_LT(column("contain", 2), 20) << "bar";
    EXPECT_LT(column("contain", 157), 20) << "bar";
    EXPECT_GT(column("contain", 80), 100) << "picture";
    // Cover and stretch both fill the full width, so even column 2 must show some of the test
    // pattern.
    EXPECT_GT(column("cover", 2), 60) << "no bar";
    EXPECT_GT(column("stretch", 2), 60) << "no bar";
}

using Timing = RenderTool;

TEST_F(Timing, StartSeeksIntoTheInput) {
    const std::string clip = path("two.mp4");
    // -shortest ends the file when the shorter stream does; both streams are two seconds here.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=24:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=55:sample_rate=44100:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
            "-shortest", clip});
    // --start without --frames renders from second 1 to the end: 24 frames at 24 fps, and one
    // second of sound.
    const ToolRun r = render({clip, "--start", "1", "-p", "Dry Wet=0", "-q", "-o", path("late.mp4")});
    ASSERT_EQ(r.status, 0) << describe(r);
    auto info = probe(path("late.mp4"));
    EXPECT_EQ(info["stream.0.nb_read_frames"], "24") << "the second second only";
    EXPECT_NEAR(std::stod(info["stream.1.duration"]), 1.0, 0.05) << "the sound of the same second";
    // Frame 0 from second 1 shows what the input shows at second 1: its frame 24.
    const std::vector<PngImage> late = renderFrames("late", {clip, "-ss", "1", "--frames", "1", "-p", "Dry Wet=0"});
    // 25 frames are needed so that index 24, the first frame of second 1 at 24 fps, exists.
    const std::vector<PngImage> whole = renderFrames("whole", {clip, "--frames", "25", "-p", "Dry Wet=0"});
    ASSERT_EQ(late.size(), 1u);
    ASSERT_EQ(whole.size(), 25u);
    // testsrc's picture changes from frame to frame. The seeked frame must match frame 24 closely
    // and must clearly differ from frame 0.
    EXPECT_LT(meanDifference(late[0], whole[24]), 1.0);
    EXPECT_GT(meanDifference(late[0], whole[0]), 5.0);
}

TEST_F(Timing, ATruncatedInputIsReportedAndRenderedAsFarAsItGoes) {
    const std::string whole = path("whole.mp4");
    // +faststart puts the index at the front of the file, so cutting the file keeps the header's
    // promise of two seconds and loses only media data.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=24:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
            "-movflags", "+faststart", whole});
    // The header promises two seconds; half the file is there.
    const std::string bytes = readFile(whole);
    const std::string cut = path("cut.mp4");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const ToolRun r = render({cut, "-o", path("out.mp4")});
    // Truncation is only a warning: the render still exits with 0.
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_NE(r.err.find("morvanith-render: warning: '" + cut + "' ended after"), std::string::npos) << describe(r);
    const int frames = std::stoi(probe(path("out.mp4"))["stream.0.nb_read_frames"]);
    EXPECT_GT(frames, 0);
    // 48 is two seconds at 24 fps; a truncated file must yield some frames, but fewer than that.
    EXPECT_LT(frames, 48);
    // A whole clip says nothing of the kind.
    const ToolRun fine = render({whole, "-o", path("fine.mp4")});
    EXPECT_EQ(fine.status, 0) << describe(fine);
    // A complete input must print no warning of any kind.
    EXPECT_EQ(fine.err.find("warning"), std::string::npos) << describe(fine);
}

TEST_F(Timing, AnInputWithoutAStatedLengthIsRenderedToItsEnd) {
    // A WebM written to a pipe has no duration in its header, as a browser's MediaRecorder writes it; a raw
    // H.264 stream has no header at all. The length is known only at the end.
    struct Case {
        std::string name;
        std::vector<std::string> encoding;
        // frames / 25 gives the duration in seconds at 25 fps: 75 gives 3 and 25 gives 1.
        int frames;
    };
    const Case cases[] = {
        {"recorded.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-f", "webm"}, 75},
        {"raw.h264", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "h264"}, 25},
    };
    for (const Case& c : cases) {
        const std::string clip = path(c.name);
        std::string command = "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x90:rate=25:duration=" +
                              std::to_string(c.frames / 25);
        for (const std::string& argument : c.encoding) command += " " + argument;
        // ffmpeg writes to pipe:1 and the shell redirects that to the file, so the muxer cannot
        // seek back to fill in a length.
        const ToolRun made = run({"sh", "-c", command + " pipe:1 > '" + clip + "'"});
        ASSERT_EQ(made.status, 0) << made.err;
        // This is an assertion because a clip that does state its length would not exercise this
        // case.
        ASSERT_EQ(probe(clip)["format.duration"], "N/A") << c.name << ": the clip must state no length";
        const ToolRun r = render({clip, "-o", path("out.mp4"), "-y"});
        ASSERT_EQ(r.status, 0) << c.name << ": " << describe(r);
        EXPECT_EQ(probe(path("out.mp4"))["stream.0.nb_read_frames"], std::to_string(c.frames)) << c.name;
        // The summary on standard error must report the count that was found only by reaching the
        // end.
        EXPECT_NE(r.err.find(std::to_string(c.frames) + " frames in"), std::string::npos) << c.name << describe(r);
        // Its last frame, without knowing in advance which one that is.
        const ToolRun last = render({clip, "-q", "-o", path("last.png"), "-y"});
        ASSERT_EQ(last.status, 0) << c.name << ": " << describe(last);
        // --frame counts from 0, so c.frames - 1 is the last frame: 74 for the WebM and 24 for the
        // raw stream.
        const ToolRun numbered = render({clip, "-q", "--frame", std::to_string(c.frames - 1), "-o",
                                         path("numbered.png"), "-y"});
        ASSERT_EQ(numbered.status, 0) << c.name << ": " << describe(numbered);
        // A largest difference of 0 means the implicit last frame and the numbered one are
        // pixel-identical.
        EXPECT_EQ(largestDifference(toolkit::readPng(path("last.png")), toolkit::readPng(path("numbered.png"))), 0)
            << c.name;
    }
}

TEST_F(Timing, ASongsCoverArtIsAStillUnderItsSound) {
    // One frame at rate 1 gives a single 120x80 picture to use as cover art.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=120x80:rate=1", "-frames:v", "1", path("cover.png")});
    const std::string song = path("song.mp3");
    // The attached_pic disposition stores the PNG as the MP3's cover art rather than as a video
    // track.
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=55:sample_rate=44100:duration=1", "-i", path("cover.png"), "-map",
            "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic", song});
    // 24 fps × 0.5 s = 12 frames. The cover art gives the frame its 120-pixel width, and the MP3's
    // sound becomes stream 1.
    const ToolRun r = render({song, "--fps", "24", "--duration", "0.5", "-o", path("out.mp4")});
    ASSERT_EQ(r.status, 0) << describe(r);
    auto info = probe(path("out.mp4"));
    EXPECT_EQ(info["stream.0.nb_read_frames"], "12");
    EXPECT_EQ(info["stream.0.width"], "120");
    EXPECT_EQ(info["stream.1.codec_type"], "audio") << "the song goes along";
}

}  // namespace
