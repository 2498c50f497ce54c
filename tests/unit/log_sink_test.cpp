// The host's log sink: kept process-wide, replaced by every SetLogCallback, passed the text unchanged.
#include "framework/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

FFGL_EXPORT void FFGL_CALL SetLogCallback(PFNLog callback);

namespace {

struct Received {
    char sink;
    const char* address;
    std::string text;

    bool operator==(const Received& other) const
    {
        return sink == other.sink && address == other.address && text == other.text;
    }
};

std::vector<Received>& received()
{
    static std::vector<Received> log;
    return log;
}

void FFGL_CALL sinkF(char* message) { received().push_back({'f', message, message}); }
void FFGL_CALL sinkG(char* message) { received().push_back({'g', message, message}); }

TEST(LogSink, MessagesGoToTheLatestSinkOnlyAndUnchanged)
{
    received().clear();
    const char* const first = "first";
    const char* const second = "second line\n";
    const char* const third = "  third, with spaces  ";
    const char* const empty = "";

    fx::logMessage(first);  // no sink yet in this process
    SetLogCallback(&sinkF);
    fx::logMessage(first);
    fx::logMessage(nullptr);  // a null message never reaches the sink
    SetLogCallback(&sinkG);
    fx::logMessage(second);
    fx::logMessage(empty);
    SetLogCallback(nullptr);
    fx::logMessage(third);
    fx::setLogSink(&sinkF);  // the framework's own setter is the same sink
    fx::logMessage(third);
    SetLogCallback(&sinkF);  // setting the same sink again changes nothing
    fx::logMessage(second);
    SetLogCallback(nullptr);

    const std::vector<Received> expected = {
        {'f', first, "first"}, {'g', second, "second line\n"}, {'g', empty, ""},
        {'f', third, "  third, with spaces  "}, {'f', second, "second line\n"}};
    EXPECT_EQ(received(), expected);
}

} // namespace
