// The looks a live session recalls and fades between, without a window: the looks folder as a numbered bank,
// the crossfade's values at each point of the way, and a look's keyframe tracks against the session's clock.
#include "tools/live/look_bank.h"
#include "tools/live/look_fade.h"
#include "tools/live/track_player.h"

#include "toolkit/automation.h"
#include "toolkit/look_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ffglhost::ParameterRecord;
using toolkit::ParameterSetting;

// A folder of its own for each test, removed with what it holds.
struct Folder {
    // mkdtemp fills in the six X's of the writable array with a unique name and creates the
    // directory there, so the pattern must be a char array and not a string literal; a test cannot
    // go on without its folder, so failure aborts.
    Folder() {
        char pattern[] = "/tmp/live-looks-test.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path = pattern;
    }
    // remove_all takes the folder with every file, directory and link a test made in it.
    ~Folder() { std::filesystem::remove_all(path); }
    // Writes one regular file into the folder; the default text is a single setting, enough for a
    // file to count as a look, and a file that cannot be opened aborts the test.
    void file(const std::string& name, const std::string& text = "Amount = 1\n") const {
        std::FILE* out = std::fopen((path + "/" + name).c_str(), "w");
        if (!out) std::abort();
        std::fputs(text.c_str(), out);
        std::fclose(out);
    }
    std::string path;
};

// Keeps only the names, in bank order, so a whole listing is checked with one comparison.
std::vector<std::string> names(const std::vector<live::BankLook>& bank) {
    std::vector<std::string> listed;
    for (const live::BankLook& look : bank) listed.push_back(look.name);
    return listed;
}

// Of the six files only three belong in the bank: notes.txt lacks the suffix, c.look.bak does not
// end in it, and .look leaves an empty name. The expected order puts Zed before a-calm, so names
// sort by byte value, where capitals come first, not case-blind.
TEST(LookBank, ListsOnlyTheFolderLookFilesSortedByName) {
    Folder folder;
    for (const char* name : {"b-wild.look", "a-calm.look", "Zed.look", "notes.txt", "c.look.bak", ".look"})
        folder.file(name);
    // A directory is left out even though its name ends in .look.
    ASSERT_EQ(mkdir((folder.path + "/d-folder.look").c_str(), 0700), 0);
    // The link points to a file that does not exist, and the expected listing leaves it out.
    ASSERT_EQ(symlink("nowhere.look", (folder.path + "/e-broken.look").c_str()), 0);
    const std::vector<live::BankLook> bank = live::listLookBank(folder.path);
    EXPECT_EQ(names(bank), (std::vector<std::string>{"Zed", "a-calm", "b-wild"}));
    ASSERT_EQ(bank.size(), 3u);
    // The name drops the suffix but the path keeps the whole file name; index 1 is a-calm after
    // sorting.
    EXPECT_EQ(bank[1].path, folder.path + "/a-calm.look");
    // A folder that does not exist gives an empty bank, not a failure.
    EXPECT_TRUE(live::listLookBank(folder.path + "/missing").empty());
}

// Zero-padded names make name order match the numbers, so file 01 is index 0 and file 11 is index
// 10.
TEST(LookBank, NumbersTheFirstNineAndFindsEveryLookByName) {
    Folder folder;
    for (int i = 1; i <= 11; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%02d-look.look", i);
        folder.file(name);
    }
    const std::vector<live::BankLook> bank = live::listLookBank(folder.path);
    ASSERT_EQ(bank.size(), 11u);
    struct Case {
        live::CommandInput input;
        std::optional<size_t> index;
    };
    // Numbers 1 to 9 choose index number minus one; 10, 0, the fraction 2.5 and -1 all fail. By
    // name the suffix is optional and case does not matter, and looks past the ninth can still be
    // found by name.
    const Case cases[] = {
        {{1.0f, std::nullopt}, 0},
        {{9.0f, std::nullopt}, 8},
        {{10.0f, std::nullopt}, std::nullopt},  // past the numbered nine
        {{0.0f, std::nullopt}, std::nullopt},
        {{2.5f, std::nullopt}, std::nullopt},
        {{-1.0f, std::nullopt}, std::nullopt},
        {{std::nullopt, std::string("10-look")}, 9},
        {{std::nullopt, std::string("11-look.look")}, 10},
        {{std::nullopt, std::string("03-LOOK")}, 2},
        {{std::nullopt, std::string("12-look")}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The case label is the number if there is one, else the name.
        const std::string which = c.input.number ? std::to_string(*c.input.number) : *c.input.text;
        const live::BankChoice choice = live::chooseFromBank(bank, c.input);
        EXPECT_EQ(choice.index, c.index) << which;
        // A choice either has an index or explains its failure, never both and never neither.
        EXPECT_EQ(choice.problem.empty(), c.index.has_value()) << which << ": " << choice.problem;
    }
    EXPECT_EQ(live::chooseFromBank(bank, {10.0f, std::nullopt}).problem, "no look 10 (looks 1 to 9)");
    // An empty bank gets its own message instead of a range of numbers.
    EXPECT_EQ(live::chooseFromBank({}, {1.0f, std::nullopt}).problem, "no numbered looks in the looks folder");
}

// The looks option wins when it is set; otherwise the look file's own directory is used. A bare
// file name gives ".", and a file at the root gives "/".
TEST(LookBank, TheFolderIsTheOptionElseTheLookFilesElseTheCurrentOne) {
    struct Case {
        const char* looks;
        const char* look;
        const char* folder;
    };
    const Case cases[] = {
        {"", "", "."},
        {"", "mine.look", "."},
        {"", "sets/night/mine.look", "sets/night"},
        {"", "/mine.look", "/"},
        {"bank", "sets/mine.look", "bank"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(live::lookBankFolder(c.looks, c.look), c.folder) << c.looks << " | " << c.look;
}

// --- the crossfade ---------------------------------------------------------------------------------------------

ParameterRecord record(FFUInt32 index, const char* name, FFUInt32 type) {
    // Only index, name and type are set, which is all the fade reads in these tests.
    ParameterRecord r;
    r.index = index;
    r.name = name;
    r.type = type;
    return r;
}

std::vector<ParameterRecord> fadeRecords() {
    return {record(0, "Style", ffgl::kTypeOption),    record(1, "Amount", ffgl::kTypeStandard),
            record(2, "Count", ffgl::kTypeInteger),   record(3, "Mirror", ffgl::kTypeBoolean),
            record(4, "Title", ffgl::kTypeText),      record(5, "Red", ffgl::kTypeRed),
            record(6, "Hue", ffgl::kTypeHue),         record(7, "Reset", ffgl::kTypeEvent),
            record(8, "Image", ffgl::kTypeFile)};
}

// A numeric setting; the flag marks a value picked from an option menu.
ParameterSetting number(FFUInt32 index, float value, bool choice = false) {
    ParameterSetting setting;
    setting.index = index;
    setting.value = value;
    setting.isMenuChoice = choice;
    return setting;
}

ParameterSetting text(FFUInt32 index, const char* value) {
    ParameterSetting setting;
    setting.index = index;
    setting.isText = true;
    setting.text = value;
    return setting;
}

// The starting look has no setting for index 7, the event.
std::vector<ParameterSetting> fromLook() {
    return {number(0, 1, true), number(1, 0.2f), number(2, 2), number(3, 0), text(4, "before"), number(5, 0),
            number(6, 0.9f), text(8, "a.png")};
}

// The target look sets the event too, so the fade's handling of an event can be seen.
std::vector<ParameterSetting> toLook() {
    return {number(0, 3, true), number(1, 1.0f), number(2, 7), number(3, 1), text(4, "after"), number(5, 1),
            number(6, 0.1f), number(7, 1), text(8, "b.png")};
}

// Progress is clamped to 0 to 1. Amount glides 0.2 to 1.0, so 0.25 gives 0.2 + 0.25 × 0.8 = 0.4.
// Count 2 to 7 gives 3.25 at 0.25, 4.45 at 0.49 and 4.5 at 0.5, rounded to 3, 4 and 5. Hue 0.9 to
// 0.1 goes straight down: 0.49 gives 0.508. Option, boolean, text and file values switch together
// at exactly 0.5: 0.49 still holds the start.
TEST(LookFade, NumbersGlideAndChoicesSwitchAtTheMidpoint) {
    struct Case {
        double progress;
        float style, amount, count, mirror;
        const char* title;
        float red, hue;
        const char* image;
    };
    const Case cases[] = {
        {-0.5, 1, 0.2f, 2, 0, "before", 0, 0.9f, "a.png"},  // before the start: the start
        {0.0, 1, 0.2f, 2, 0, "before", 0, 0.9f, "a.png"},
        {0.25, 1, 0.4f, 3, 0, "before", 0.25f, 0.7f, "a.png"},  // 3.25 rounds to 3
        {0.49, 1, 0.592f, 4, 0, "before", 0.49f, 0.508f, "a.png"},
        {0.5, 3, 0.6f, 5, 1, "after", 0.5f, 0.5f, "b.png"},  // 4.5 rounds away from zero
        {0.75, 3, 0.8f, 6, 1, "after", 0.75f, 0.3f, "b.png"},
        {1.0, 3, 1.0f, 7, 1, "after", 1, 0.1f, "b.png"},
        {2.0, 3, 1.0f, 7, 1, "after", 1, 0.1f, "b.png"},
    };
    for (const Case& c : cases) {
        const std::vector<ParameterSetting> settings =
            live::fadeSettings(fromLook(), toLook(), fadeRecords(), c.progress);
        // The event has no lasting value: it is not part of a fade.
        ASSERT_EQ(settings.size(), 8u) << c.progress;
        // The progress goes into every failure message so the failing case can be told apart.
        const std::string at = "at " + std::to_string(c.progress);
        EXPECT_FLOAT_EQ(settings[0].value, c.style) << at;
        EXPECT_TRUE(settings[0].isMenuChoice) << at;
        EXPECT_NEAR(settings[1].value, c.amount, 1e-6) << at;
        EXPECT_FLOAT_EQ(settings[2].value, c.count) << at;
        EXPECT_FLOAT_EQ(settings[3].value, c.mirror) << at;
        EXPECT_EQ(settings[4].text, c.title) << at;
        EXPECT_NEAR(settings[5].value, c.red, 1e-6) << at;
        EXPECT_NEAR(settings[6].value, c.hue, 1e-6) << at;
        // Slot 7 holds index 8 because the event at index 7 is dropped.
        EXPECT_EQ(settings[7].index, 8u) << at;
        EXPECT_EQ(settings[7].text, c.image) << at;
    }
}

TEST(LookFade, AValueTheStartDoesNotHoldGoesInAtOnce) {
    // Count is only in the target, so it takes its target value 9 at once; Amount, in both, is at
    // 0.1 of the way.
    const std::vector<ParameterSetting> settings =
        live::fadeSettings({number(1, 0.0f)}, {number(1, 1.0f), number(2, 9)}, fadeRecords(), 0.1);
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_FLOAT_EQ(settings[0].value, 0.1f);
    EXPECT_FLOAT_EQ(settings[1].value, 9.0f);
}

TEST(LookFade, AFadeSendsAChoiceOnceWhenItChangesAndEndsAtItsLength) {
    // The fade starts at second 10 and lasts 4, so second 11 is progress 0.25 and second 12 the
    // midpoint.
    live::Crossfade fade(fromLook(), toLook(), 10.0, 4.0);
    // Every call runs one step of the fade, so the calls below advance its state in order; the
    // result is the value sent for that index, or nothing when the step did not include it.
    const auto sent = [&](double now, FFUInt32 index) -> std::optional<float> {
        for (const ParameterSetting& setting : fade.step(now, fadeRecords()))
            if (setting.index == index) return setting.value;
        return std::nullopt;
    };
    // At progress 0 the style is still the starting 1, and an unchanged choice is not sent.
    EXPECT_EQ(sent(10.0, 0), std::nullopt);  // the style is where it was: nothing to send
    EXPECT_NEAR(sent(11.0, 1).value_or(-1), 0.4f, 1e-6);
    EXPECT_FALSE(fade.finished());
    // At the midpoint the style switches to 3 and is sent, and the next step does not send it
    // again.
    EXPECT_EQ(sent(12.0, 0), 3.0f);
    EXPECT_EQ(sent(12.5, 0), std::nullopt);  // sent once
    // After release the fade no longer drives Amount, even though it keeps running.
    fade.release(1);  // the performer took hold of Amount
    EXPECT_EQ(sent(13.0, 1), std::nullopt);
    // At second 14 the fade is at its end, sends the target Count of 7, and reports itself
    // finished.
    EXPECT_EQ(sent(14.0, 2), 7.0f);
    EXPECT_TRUE(fade.finished());
}

// --- keyframe tracks -------------------------------------------------------------------------------------------

std::vector<ParameterRecord> trackRecords() {
    // Style's elements let a key name a choice such as Bold, which resolves to its value 1.
    std::vector<ParameterRecord> records = {record(0, "Style", ffgl::kTypeOption),
                                            record(1, "Amount", ffgl::kTypeStandard),
                                            record(2, "Reset", ffgl::kTypeEvent)};
    records[0].elements = {{"Plain", 0.0f}, {"Bold", 1.0f}, {"Wild", 2.0f}};
    records[0].elementCount = 3;
    records[1].range = RangeStruct{0, 4};
    return records;
}

toolkit::ParameterTrack track(const char* name, const char* keys) {
    // Parses the key text, then resolves it against the three records, so names in the keys become
    // values.
    return toolkit::resolveTrack(toolkit::parseTrack(name, keys), toolkit::ParameterTable(trackRecords()));
}

// The clock counts from the load at second 100. Amount goes from 1 at 0 s to 3 at 4 s, so 2.9 s
// gives 1 + 2.9 × 0.5 = 2.45, and after 4 s it holds 3. Reset fires on the first frame at or past
// each key time, once. Style starts at Bold, which the look already holds, and sends Wild (2) once
// at 3 s.
TEST(LookTracks, ValuesFollowTheClockFromTheLoadAndEventsFireOnce) {
    live::TrackPlayer player(
        {track("Amount", "0:1, 4:3"), track("Reset", "1, 2.5"), track("Style", "0:Bold, 3:Wild")}, 100.0,
        {number(0, 1, true)});
    struct Frame {
        double now;
        std::optional<float> amount;
        bool reset;
        std::optional<float> style;
    };
    const Frame frames[] = {
        {100.0, 1.0f, false, std::nullopt},  // the look already chose Bold
        {100.5, 1.25f, false, std::nullopt},
        {101.0, 1.5f, true, std::nullopt},   // on its key
        {101.5, 1.75f, false, std::nullopt}, // not again
        {102.9, 2.45f, true, std::nullopt},  // 2.5 s was passed between two frames
        {103.0, 2.5f, false, 2.0f},
        {103.5, 2.75f, false, std::nullopt},
        {110.0, 3.0f, false, std::nullopt},
    };
    for (const Frame& frame : frames) {
        std::optional<float> amount, style;
        int resets = 0;
        for (const ParameterSetting& setting : player.step(frame.now)) {
            if (setting.index == 1) amount = setting.value;
            if (setting.index == 0) style = setting.value;
            // Each event firing is sent as the value 1.
            if (setting.index == 2) {
                ++resets;
                EXPECT_EQ(setting.value, 1.0f);
            }
        }
        const std::string at = "at " + std::to_string(frame.now);
        // Amount is sent on every frame, not only when it changes.
        ASSERT_TRUE(amount.has_value()) << at;
        EXPECT_NEAR(*amount, *frame.amount, 1e-5) << at;
        EXPECT_EQ(resets, frame.reset ? 1 : 0) << at;
        EXPECT_EQ(style, frame.style) << at;
    }
    // Releasing one track stops it being sent while the rest keep the player going; playing ends
    // only after all three are released, even though Reset has no keys left.
    player.release(1);
    for (const ParameterSetting& setting : player.step(111.0)) EXPECT_NE(setting.index, 1u);
    EXPECT_TRUE(player.playing());
    player.release(0);
    player.release(2);
    EXPECT_FALSE(player.playing());
}

TEST(LookTracks, AnEventKeyedAtZeroFiresOnTheFirstFrame) {
    // A key at 0 fires on the step taken at the load time itself, and only on that step.
    live::TrackPlayer player({track("Reset", "0")}, 5.0, {});
    ASSERT_EQ(player.step(5.0).size(), 1u);
    EXPECT_TRUE(player.step(5.1).empty());
}

}  // namespace
