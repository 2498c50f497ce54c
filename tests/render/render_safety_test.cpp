// morvanith-render and the user's files: nothing they had is lost to a render that does not finish, outputs
// appear together or not at all, overwriting follows ffmpeg's -y/-n, mistakes are refused before any frame
// is rendered, and signals stop the tool, its children with it, with the shell's exit codes.
#include "render_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>

namespace {

using namespace render_test;

using FilesKept = RenderTool;

// Ten frames of an earlier render, each with its own bytes, so that any change shows.
std::map<std::string, std::string> olderFrames(RenderTool& test, const std::string& pattern) {
    std::map<std::string, std::string> frames;
    for (int index = 0; index < 10; ++index) {
        char name[64];
        std::snprintf(name, sizeof name, pattern.c_str(), index);
        const std::string file = test.path(name);
        std::ofstream(file) << "older frame " << index;
        frames[file] = readFile(file);
    }
    return frames;
}

void expectUnchanged(const std::map<std::string, std::string>& files, const std::string& context) {
    for (const auto& [file, bytes] : files) {
        ASSERT_TRUE(exists(file)) << context << ": " << file << " is gone";
        EXPECT_EQ(readFile(file), bytes) << context << ": " << file << " was changed";
    }
}

// Starts a long render and returns once it has written frames.
std::unique_ptr<toolkit::Subprocess> startLongRender(const std::string& tool, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), tool);
    auto child = std::make_unique<toolkit::Subprocess>(arguments, toolkit::Subprocess::Stream::Null,
                                                      toolkit::Subprocess::Stream::Null);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (child->errorText().find("frames") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(child->errorText().find("frames"), std::string::npos) << child->errorText();
    // Long enough for many frames to have been written.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return child;
}

// Waits up to 20 s for the child to end; a child that does not is killed and the test fails.
int endedWithin(toolkit::Subprocess& child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!child.ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!child.ended()) {
        ADD_FAILURE() << "the tool did not stop";
        child.kill();
    }
    return child.wait();
}

TEST_F(FilesKept, InterruptedRenderKeepsOlderFramesAndLeavesNothingElse) {
    struct Case {
        int signal;
        int status;
        std::string output;
    };
    for (const Case& c : {Case{SIGINT, 130, "f_%05d.png"}, Case{SIGTERM, 143, "f_%05d.png"},
                          Case{SIGTERM, 143, "long.mp4"}}) {
        const std::map<std::string, std::string> older = olderFrames(*this, "f_%05d.png");
        std::ofstream(path("sheet.png")) << "older sheet";
        std::map<std::string, std::string> kept = older;
        kept[path("sheet.png")] = "older sheet";
        std::unique_ptr<toolkit::Subprocess> child = startLongRender(
            tool, {"--size", "64x36", "--frames", "100000", "-y", "-o", path(c.output), "--contact-sheet",
                   path("sheet.png")});
        child->kill(c.signal);
        EXPECT_EQ(endedWithin(*child), c.status) << child->errorText();
        EXPECT_NE(child->errorText().find("interrupted"), std::string::npos) << child->errorText();
        expectUnchanged(kept, "signal " + std::to_string(c.signal) + ", " + c.output);
        EXPECT_EQ(filesIn(folder).size(), kept.size()) << "nothing but the older files, no partial ones";
    }
}

TEST_F(FilesKept, AFailedWriteChangesNoOutput) {
    // The contact sheet of these frames is larger than the limit, the video and the frames are smaller: the
    // last file to be finished fails, as it would on a disk that fills up late.
    const std::map<std::string, std::string> older = olderFrames(*this, "f_%05d.png");
    std::ofstream(path("out.mp4")) << "older video";
    std::ofstream(path("sheet.png")) << "older sheet";
    std::map<std::string, std::string> kept = older;
    kept[path("out.mp4")] = "older video";
    kept[path("sheet.png")] = "older sheet";
    for (const std::string output : {"out.mp4", "f_%05d.png"}) {
        const ToolRun r = renderWithFileLimit(
            48, {"--size", "320x180", "--frames", "4", "--crf", "51", "-y", "-o", path(output), "--contact-sheet",
                 path("sheet.png"), "--sheet-tiles", "4"});
        EXPECT_EQ(r.status, 1) << output << ": " << describe(r);
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << describe(r);
        expectUnchanged(kept, output);
        EXPECT_EQ(filesIn(folder).size(), kept.size()) << output << ": nothing but the older files";
    }
    // The same render without the limit replaces them all: the limit, not the render, made it fail.
    const ToolRun r = render({"--size", "320x180", "--frames", "4", "--crf", "51", "-y", "-o", path("out.mp4"),
                              "--contact-sheet", path("sheet.png"), "--sheet-tiles", "4"});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(probe(path("out.mp4"))["stream.0.codec_name"], "h264");
    EXPECT_GT(readFile(path("sheet.png")).size(), 48u * 1024) << "the sheet is what the limit stopped";
}

// ffmpeg prints a write that fails in its trailer and still exits 0; Matroska keeps its clusters in memory
// until then, so a small limit fails exactly there.
TEST_F(FilesKept, AVideoCutShortAtItsEndDoesNotReplaceTheOlderOne) {
    for (const std::string output : {"old.mkv", "old.webm"}) {
        std::ofstream(path(output)) << "older video";
        const ToolRun r = renderWithFileLimit(4, {"--size", "160x90", "--frames", "12", "-y", "-o", path(output)});
        EXPECT_EQ(r.status, 1) << output << ": " << describe(r);
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << output << ": " << describe(r);
        EXPECT_TRUE(readFile(path(output)) == "older video") << output << " was replaced";
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{output}) << output << ": nothing but the older file";
        std::remove(path(output).c_str());
    }
}

TEST_F(FilesKept, AStreamWhoseReaderQuitsIsAnError) {
    // Lossless frames make a stream far larger than a pipe holds, so the reader is gone before the end.
    const std::string command = "set -o pipefail; \"$0\" \"$@\" | head -c 1000 > /dev/null";
    const ToolRun r = run({"bash", "-c", command, tool, "--size", "320x180", "--frames", "12", "--crf", "0", "-q",
                           "-o", "-", "--format", "mp4"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.err.find("morvanith-render: error: cannot write to standard output: Broken pipe"), std::string::npos)
        << describe(r);
    // Read to its end, the same stream is whole.
    const ToolRun whole = run({"bash", "-c", "set -o pipefail; \"$0\" \"$@\" > '" + path("whole.mp4") + "'", tool,
                               "--size", "320x180", "--frames", "12", "--crf", "0", "-q", "-o", "-", "--format", "mp4"});
    ASSERT_EQ(whole.status, 0) << describe(whole);
    EXPECT_EQ(probe(path("whole.mp4"))["stream.0.nb_read_frames"], "12");
}

// The tool holds at the start of its commit while the test keeps the gate (a FIFO) open, so the signal comes
// exactly then: the outputs are put in place all the same, and the tool says so instead of a silent success.
TEST_F(FilesKept, AStopDuringTheCommitSaysTheOutputsAreWritten) {
    const std::string gate = path("commit-gate");
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    std::ofstream(path("out.mp4")) << "older video";
    setenv("MORVANITH_TEST_COMMIT_GATE", gate.c_str(), 1);
    toolkit::Subprocess child({tool, "--size", "64x36", "--frames", "5", "-y", "-o", path("out.mp4")},
                             toolkit::Subprocess::Stream::Null, toolkit::Subprocess::Stream::Null);
    unsetenv("MORVANITH_TEST_COMMIT_GATE");
    // Opening the FIFO for writing succeeds once the tool has opened it to read: it is at the gate.
    int held = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while ((held = open(gate.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && !child.ended() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(held, 0) << "the tool never reached its commit: " << child.errorText();
    child.kill(SIGINT);
    close(held);
    EXPECT_EQ(endedWithin(child), 0) << child.errorText();
    EXPECT_NE(child.errorText().find("SIGINT came while the finished outputs were put in place: they are all "
                                     "written"),
              std::string::npos)
        << child.errorText();
    EXPECT_EQ(probe(path("out.mp4"))["stream.0.nb_read_frames"], "5");
}

// The longest run of decimal digits in `text`: a range printed as a double's whole maximum has 309.
size_t longestDigitRun(const std::string& text) {
    size_t longest = 0;
    size_t run = 0;
    for (char c : text) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The id of a process that has ended.
long endedProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(FilesKept, ALaterRunCleansUpAfterRunsThatWereKilled) {
    std::unique_ptr<toolkit::Subprocess> killed =
        startLongRender(tool, {"--size", "64x36", "--frames", "100000", "-o", path("f_%05d.png")});
    killed->kill(SIGKILL);
    EXPECT_EQ(endedWithin(*killed), 128 + SIGKILL);
    const auto partialFolders = [&] {
        std::vector<std::string> found;
        for (const std::string& name : filesIn(folder))
            if (name.rfind(".morvanith-render-partial-", 0) == 0) found.push_back(name);
        return found;
    };
    ASSERT_EQ(partialFolders().size(), 1u) << "SIGKILL leaves the staging folder behind";

    // Killed while committing: out.mp4 was already replaced (its older self waits as a backup), sheet.png not
    // yet; a third run had finished its commit and only its backups were left.
    const auto write = [](const std::string& file, const std::string& text) { std::ofstream(file) << text; };
    const std::string cutShort = path(".morvanith-render-partial-" + std::to_string(endedProcess()));
    const std::string completed = path(".morvanith-render-partial-" + std::to_string(endedProcess()));
    mkdir(cutShort.c_str(), 0700);
    mkdir(completed.c_str(), 0700);
    write(path("out.mp4"), "newer video");
    write(cutShort + "/out.mp4.replaced", "older video");
    write(path("sheet.png"), "older sheet");
    write(cutShort + "/sheet.png", "newer sheet");
    ASSERT_EQ(link(path("sheet.png").c_str(), (cutShort + "/sheet.png.replaced").c_str()), 0);
    write(path("keep.png"), "newer keep");
    write(completed + "/keep.png.replaced", "older keep");
    write(completed + "/.committed", "");

    const ToolRun r = render({"--size", "64x36", "--frames", "2", "-q", "-o", path("later.mp4")});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(partialFolders(), std::vector<std::string>{});
    EXPECT_EQ(readFile(path("out.mp4")), "older video") << "a commit cut short gets back what it replaced";
    EXPECT_EQ(readFile(path("sheet.png")), "older sheet");
    EXPECT_EQ(readFile(path("keep.png")), "newer keep") << "a completed commit keeps its files";
    for (const std::string& name : filesIn(folder)) EXPECT_TRUE(name.rfind("f_", 0) != 0) << "left " << name;
}

using Overwriting = RenderTool;

TEST_F(Overwriting, FollowsYesNoAndAsksOnlyATerminal) {
    const std::vector<std::string> base = {"--size", "64x36", "--frames", "2", "-o", path("out.mp4")};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = base;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    const auto reset = [&] { std::ofstream(path("out.mp4")) << "older video"; };

    reset();
    ToolRun r = render(base);
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.err.find("'" + path("out.mp4") + "' exists; give -y to overwrite or -n to keep existing files"),
              std::string::npos)
        << describe(r);
    EXPECT_EQ(readFile(path("out.mp4")), "older video");

    r = render(with({"-n"}));
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.err.find("exists and -n keeps it"), std::string::npos) << describe(r);
    EXPECT_EQ(readFile(path("out.mp4")), "older video");

    r = renderAtTerminal("n", base);
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.out.find("Overwrite? [y/N]"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(path("out.mp4")), "older video");

    r = renderAtTerminal("y", base);
    EXPECT_EQ(r.status, 0) << describe(r) << r.out;
    EXPECT_EQ(probe(path("out.mp4"))["stream.0.codec_name"], "h264");

    reset();
    r = render(with({"-y"}));
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(probe(path("out.mp4"))["stream.0.codec_name"], "h264");

    // A sequence asks about the frames it would replace, not about others of the same pattern.
    const std::map<std::string, std::string> older = olderFrames(*this, "f_%03d.png");
    r = render({"--size", "64x36", "--frames", "2", "-o", path("f_%03d.png")});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.err.find("'" + path("f_000.png") + "' and 1 more exist; give -y"), std::string::npos) << describe(r);
    expectUnchanged(older, "sequence without -y");
    r = render({"--size", "64x36", "--frames", "2", "-y", "-o", path("f_%03d.png")});
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(toolkit::readPng(path("f_001.png")).width, 64);
    EXPECT_EQ(readFile(path("f_002.png")), older.at(path("f_002.png"))) << "frames the render did not make stay";
}

TEST_F(Overwriting, AShorterSequenceSaysWhichOlderFramesFollowIt) {
    const ToolRun longer = render({"--size", "64x36", "--frames", "6", "-q", "-o", path("f_%03d.png")});
    ASSERT_EQ(longer.status, 0) << describe(longer);
    const ToolRun shorter = render({"--size", "64x36", "--frames", "3", "-q", "-y", "-o", path("f_%03d.png")});
    ASSERT_EQ(shorter.status, 0) << describe(shorter);
    EXPECT_NE(shorter.err.find("morvanith-render: warning: 3 frames of an earlier render follow these ('" +
                               path("f_003.png") + "' to '" + path("f_005.png") + "')"),
              std::string::npos)
        << describe(shorter);
    // Rendering the same length again has nothing to say.
    const ToolRun same = render({"--size", "64x36", "--frames", "6", "-q", "-y", "-o", path("f_%03d.png")});
    ASSERT_EQ(same.status, 0) << describe(same);
    EXPECT_EQ(same.err, "") << describe(same);
}

TEST_F(Overwriting, MissingOutputFoldersAreMade) {
    const ToolRun r = render({"--size", "64x36", "--frames", "2", "-o", path("frames/deeper/f_%03d.png"),
                              "--contact-sheet", path("sheets/sheet.png")});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(filesIn(path("frames/deeper")), (std::vector<std::string>{"f_000.png", "f_001.png"}));
    EXPECT_TRUE(exists(path("sheets/sheet.png")));
    // A run that fails takes the folders it made away again.
    const ToolRun failed = render({"--size", "64x36", "--frames", "2", "-o", path("more/f_%03d.png"), "-p", "Flw=1"});
    EXPECT_EQ(failed.status, 1) << describe(failed);
    EXPECT_FALSE(exists(path("more")));
}

using Signals = RenderTool;

bool anyProcessMentions(const std::string& text) {
    DIR* proc = opendir("/proc");
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        std::string cmdline = readFile(std::string("/proc/") + entry->d_name + "/cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos && cmdline.find("render_safety_test") == std::string::npos)
            found = true;
    }
    closedir(proc);
    return found;
}

TEST_F(Signals, AStopEndsTheChildrenEvenWhenTheyBlock) {
    // A standard output nobody reads: the tool blocks writing the stream, the encoder blocks writing to the
    // tool, the sound's decoder blocks writing to the tool's analysis. (A FIFO as the input, which once blocked
    // ffprobe here, is now refused before any child starts.)
    const std::string tone = sound("blocking-tone.wav", "sin(2*PI*54*t)");
    for (const auto& [signal, status] : {std::pair<int, int>{SIGTERM, 143}, {SIGINT, 130}}) {
        toolkit::Subprocess child({tool, "--size", "320x180", "--crf", "0", "--frames", "100000", "--audio", tone, "-o",
                                  "-", "--format", "nut"},
                                 toolkit::Subprocess::Stream::Null, toolkit::Subprocess::Stream::Pipe);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!anyProcessMentions(tone) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Long enough for every pipe on the way to fill up.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        child.kill(signal);
        EXPECT_EQ(endedWithin(child), status) << child.errorText();
        EXPECT_NE(child.errorText().find("morvanith-render: error: interrupted by"), std::string::npos)
            << child.errorText();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(anyProcessMentions(tone)) << "a child of the tool is still running";
    }
}

using InputProblems = RenderTool;

TEST_F(InputProblems, ADamagedSoundIsTheInputsProblem) {
    const std::string sound = path("damaged.mp3");
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=55:sample_rate=44100:duration=2", "-c:a", "libmp3lame", sound});
    // Garbage over the middle third: frames a decoder cannot read, as in a damaged download.
    std::string bytes = readFile(sound);
    for (size_t i = bytes.size() / 3; i < 2 * bytes.size() / 3; ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
    std::ofstream(sound, std::ios::binary) << bytes;
    const ToolRun r = render({"--audio", sound, "--size", "64x36", "-o", path("out.mp4")});
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_NE(r.err.find("morvanith-render: warning: the sound of '" + sound + "' is damaged: "), std::string::npos)
        << describe(r);
    EXPECT_EQ(r.err.find("encode"), std::string::npos) << describe(r);
}

TEST_F(InputProblems, ATruncatedClipIntoOnePictureIsNotASoundProblem) {
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=24:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=55:sample_rate=44100:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
            "-shortest", "-movflags", "+faststart", path("whole.mp4")});
    const std::string bytes = readFile(path("whole.mp4"));
    const std::string cut = path("cut.mp4");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const ToolRun r = render({cut, "-q", "-o", path("one.png")});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.err.find("the input ended before frame 47"), std::string::npos) << describe(r);
    EXPECT_EQ(r.err.find("sound"), std::string::npos) << describe(r);
}

TEST_F(InputProblems, APipeIsRefusedInOneLine) {
    const std::string clip = clipWithSound();
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // A pipe's stream is gone once ffprobe has read it: without the refusal the tool waits for ever or
    // finds nothing to decode.
    const ToolRun fifo = run({"timeout", "60", tool, path("fifo"), "-q", "-o", path("out.mp4")});
    const ToolRun substituted =
        run({"bash", "-c", "timeout 60 \"$0\" <(cat \"$1\") -q -o \"$2\"", tool, clip, path("out.mp4")});
    for (const ToolRun& r : {fifo, substituted}) {
        EXPECT_EQ(r.status, 1) << describe(r);
        EXPECT_NE(r.err.find("is a pipe, which can be read only once; save it to a file first"), std::string::npos)
            << describe(r);
        EXPECT_EQ(r.err.find('\n'), std::string::npos) << "one line: " << describe(r);
    }
    EXPECT_FALSE(exists(path("out.mp4")));
}

TEST_F(InputProblems, NamesAreFilesAndDoubleDashEndsTheOptions) {
    const std::string clip = clipWithSound();
    ffmpeg({"-i", clip, "-c", "copy", path("take1:final.mp4")});
    ffmpeg({"-i", clip, "-c", "copy", path("-dash.mp4")});
    struct Case {
        std::string command;
        std::string output;
    };
    // Relative names, as a user types them in the folder: a name with a colon is not a protocol.
    const Case cases[] = {
        {"take1:final.mp4 -o out:put.mp4", "out:put.mp4"},
        {"-o dashed.mp4 -- -dash.mp4", "dashed.mp4"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run({"sh", "-c", "cd \"$1\" && exec \"$0\" --size 64x36 -q " + c.command, tool, folder});
        ASSERT_EQ(r.status, 0) << c.command << ": " << describe(r);
        EXPECT_EQ(probe(path(c.output))["stream.0.nb_read_frames"], "24") << c.command;
    }
    const ToolRun tiny = render({"--fps", "0.0004", "-o", path("tiny.mp4")});
    EXPECT_EQ(tiny.status, 2) << describe(tiny);
    EXPECT_NE(tiny.err.find("--fps: not a frame rate: 0.0004"), std::string::npos) << describe(tiny);
}

TEST_F(InputProblems, OutOfMemorySaysWhatToChange) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // 1.5 GB of address space: a 12000x12000 frame is 576 MB, and a render holds several.
    const ToolRun r = run({"sh", "-c", "ulimit -v 1500000; exec \"$0\" \"$@\"", tool, "--size", "12000x12000",
                           "--frames", "2", "-q", "-o", path("big.png")});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.err.find("morvanith-render: error: out of memory: the frames of this render do not fit; a smaller "
                         "--size needs less"),
              std::string::npos)
        << describe(r);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});
}

class RefusedUpFront : public RenderTool {
protected:
    // Runs the tool with `arguments` and checks the refusal's status and message; `shown` (the case's own
    // arguments) names the case in failures, returned for the caller's further checks.
    ToolRun refusal(const std::vector<std::string>& shown, const std::vector<std::string>& arguments, int status,
                    const std::string& message, std::string& joined) {
        const ToolRun r = render(arguments);
        joined.clear();
        for (const std::string& argument : shown) joined += argument + " ";
        EXPECT_EQ(r.status, status) << joined << describe(r);
        EXPECT_NE(r.err.find(message), std::string::npos) << joined << "\nexpected: " << message << "\n"
                                                          << describe(r);
        return r;
    }
};

TEST_F(RefusedUpFront, ClashingAndImpossibleRequestsRenderNothing) {
    const std::string clip = clipWithSound();
    const std::string still = path("s_0.png");
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x36", "-frames:v", "1", still});
    mkdir(path("folder.mp4").c_str(), 0755);
    std::ofstream(path("keep.png")) << "keep";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"-o", path("folder.mp4")}, 1, "'" + path("folder.mp4") + "' is a folder; give a file name in it"},
        {{"-o", path("same.png"), "--contact-sheet", path("./same.png")}, 1,
         "-o and --contact-sheet name the same file"},
        {{clip, "-o", clip, "-y"}, 1, "output '" + clip + "' is the input '" + clip + "'"},
        {{still, "-o", path("sheet.mp4"), "--contact-sheet", still, "-y"}, 1,
         "output '" + still + "' is the input '" + still + "'"},
        {{still, "-o", path("s_%d.png"), "-y", "--frames", "3"}, 1, "would overwrite the input"},
        {{"--frame", "10", "--frames", "3", "-o", path("one.png")}, 2, "--frame 10 is past the 3 frames"},
        {{clip, "--frame", "30", "-o", path("one.png")}, 1, "--frame 30 is past the end of '" + clip + "': it has 24 frames"},
        {{clip, "--start", "5", "-o", path("one.mp4")}, 1, "--start 5 s is past the end of '" + clip + "' (1 s)"},
        {{"--start", "2", "-o", path("one.mp4")}, 1, "--start needs a video input"},
        {{"--frame", "60", "--duration", "1", "-o", path("one.png")}, 1, "--frame 60 is past the 30 frames of --duration 1 s"},
        {{"--codec", "hap", "-o", path("hap.mp4")}, 2, "--codec hap does not go in .mp4 (it goes in: .mov)"},
        {{"--codec", "xvid", "-o", path("x.mp4")}, 2, "--codec xvid is not one of: h264 prores"},
        {{"--sise", "64x36"}, 2, "unknown option '--sise'; closest: --size"},
        {{"--crf", "60", "-o", path("x.mp4")}, 2, "--crf for h264 is 0 to 51, not 60"},
        {{"-o", "-"}, 2, "give its container with --format mp4, mov, mkv, webm or nut"},
        {{"--codec", "hap-q", "-o", "-", "--format", "nut"}, 2, "--codec hap-q does not go in .mkv (it goes in: .mov)"},
        {{"--contact-sheet", path("keep.png"), "-n"}, 1, "exists and -n keeps it"},
        {{clip, "--progress", clip, "-y"}, 1, "--progress '" + clip + "' is the input '" + clip + "'"},
        {{"-o", path("p.mp4"), "--progress", path("./p.mp4"), "-y"}, 1, "is the output '" + path("p.mp4") + "'"},
        {{"--progress", path("keep.png")}, 1, "exists; give -y to overwrite"},
        {{"--progress", path("keep.png"), "-n"}, 1, "exists and -n keeps it"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        if (std::find(arguments.begin(), arguments.end(), "-o") == arguments.end())
            arguments.insert(arguments.end(), {"-o", path("out.mp4")});
        // Long enough that a check made after the render would keep the test waiting.
        if (std::find(arguments.begin(), arguments.end(), "--frame") == arguments.end() &&
            std::find(arguments.begin(), arguments.end(), "--frames") == arguments.end())
            arguments.insert(arguments.end(), {"--frames", "100000"});
        arguments.insert(arguments.end(), {"--size", "64x36"});
        std::string joined;
        const ToolRun r = refusal(c.arguments, arguments, c.status, c.message, joined);
        // One line: the error, with no frame rendered before it.
        EXPECT_EQ(r.err.rfind("morvanith-render: error: ", 0), 0u) << joined << describe(r);
        EXPECT_EQ(r.err.find('\n'), std::string::npos) << joined << describe(r);
        for (const std::string& file : filesIn(folder))
            EXPECT_TRUE(file == "clip.mp4" || file == "folder.mp4" || file == "keep.png" || file == "s_0.png")
                << joined << "left " << file;
        EXPECT_EQ(readFile(path("keep.png")), "keep");
    }
}

TEST_F(RefusedUpFront, ValuesThatCannotBeMeantAreNotGuessedAt) {
    mkdir(path("looks").c_str(), 0755);
    std::ofstream(path("nul.look"), std::ios::binary) << std::string("Flow = 0.5\0junk\n", 16);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--duration", "nan"}, 2, "--duration: needs a finite number, not nan"},
        {{"--start", "nan", "--frames", "2"}, 2, "--start: needs a finite number, not nan"},
        {{"--bpm", "nan", "--frames", "2"}, 2, "--bpm: needs a finite number, not nan"},
        {{"--audio-gain", "nan", "--frames", "2"}, 2, "--audio-gain: needs a finite number, not nan"},
        {{"--look", path("looks"), "--frames", "2"}, 1, "cannot read look '" + path("looks") + "': it is a folder"},
        {{"--key", "Flow=0:0.2, 1:1", "--key", "Flow=2:0.5", "--frames", "2"}, 1,
         "--key for \"Flow\" is given twice; give all its keys in one --key"},
        {{"-p", "Flow=1.0000001", "--frames", "2"}, 1, "value 1.0000001 for"},
        // Bounds as they were meant: not "0.000000", nor the largest double in its 309 digits.
        {{"--start", "inf", "--frames", "2"}, 2, "--start: needs a finite number, not inf"},
        {{"--start", "-1", "--frames", "2"}, 2, "--start: needs a number of at least 0, not -1"},
        {{"--frames", "0"}, 2, "--frames: needs a number above 0, not 0"},
        {{"--duration", "-0.5"}, 2, "--duration: needs a number above 0, not -0.5"},
        {{"--bpm", "999.5", "--frames", "2"}, 2, "--bpm: 999.5 is outside 1 .. 999"},
        {{"--audio-gain", "1000.0001", "--frames", "2"}, 2, "--audio-gain: 1000.0001 is outside 0 .. 1000"},
        {{"--crf", "64", "--frames", "2"}, 2, "--crf: 64 is outside 0 .. 63"},
        {{"--look", path("nul.look"), "--frames", "2"}, 1, "look '" + path("nul.look") + "' line 1: holds a NUL byte"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--size", "64x36", "-o", path("out.mp4")});
        std::string joined;
        const ToolRun r = refusal(c.arguments, arguments, c.status, c.message, joined);
        EXPECT_FALSE(exists(path("out.mp4"))) << joined;
        EXPECT_EQ(r.err.find("0.000000"), std::string::npos) << joined << describe(r);
        EXPECT_LT(longestDigitRun(r.err), 20u) << joined << describe(r);
    }
}

TEST_F(RefusedUpFront, ALookThatIsNotTextIsRefusedWithoutEchoingIt) {
    // A picture given as a look, a look with bytes that are not UTF-8, and one with a terminal escape in a name:
    // each is refused on one line that names the file and the byte, never the bytes themselves.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
    std::ofstream(path("still.png"), std::ios::binary) << png;
    std::ofstream(path("latin1.look"), std::ios::binary) << "Flow = 0.5\nStyle = Caf\xe9\n";
    std::ofstream(path("escape.look"), std::ios::binary) << "Flow\x1b[2J = 0.5\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"still.png", "line 1: holds the byte 0x89, which is not UTF-8; a look is a UTF-8 text file"},
        {"latin1.look", "line 2: holds the byte 0xE9, which is not UTF-8"},
        {"escape.look", "line 1: holds the control byte 0x1B; a look is a text file"},
    };
    for (const auto& [file, message] : cases) {
        const std::vector<std::string> arguments = {"--look", path(file), "--frames", "2", "--size", "64x36",
                                                    "-o", path("out.mp4")};
        std::string joined;
        const ToolRun r = refusal(arguments, arguments, 1, "look '" + path(file) + "' " + message, joined);
        EXPECT_FALSE(exists(path("out.mp4"))) << joined;
        const std::string line = r.err.substr(0, r.err.find_last_not_of('\n') + 1);
        EXPECT_EQ(line.find('\n'), std::string::npos) << joined << describe(r);
        for (unsigned char c : r.err)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << joined << "byte " << int(c) << describe(r);
    }
}

}  // namespace
