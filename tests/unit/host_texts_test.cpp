// Texts the host hands over without a terminator: the copies stop at 4096 bytes instead of reading on
// past the host's buffer.
#include "guarded_bytes.h"
#include "probe_effect.h"

#include <string>

namespace unit {
namespace {

// The longest host text that is kept; longer or unterminated texts are cut to this many bytes.
constexpr size_t kKeptBytes = 4096;

TEST(HostTexts, UnterminatedHostInformationIsCutAtTheLimit)
{
    ProbeEffect effect(probeDescriptor());
    // Both lengths keep exactly 4096 bytes; the guard page right after each text makes any read
    // beyond its length fault.
    for (size_t length : {kKeptBytes, kKeptBytes + 1000}) {
        SCOPED_TRACE(std::to_string(length) + " unterminated bytes");
        GuardedBytes name(length, 'n');
        GuardedBytes version(length, 'v');
        // The mapping can fail and leave a null pointer, which must stop the test before the
        // effect reads it.
        ASSERT_NE(name.data(), nullptr);
        ASSERT_NE(version.data(), nullptr);
        effect.setHostInfo(name.data(), version.data());
        EXPECT_EQ(effect.hostName(), std::string(kKeptBytes, 'n'));
        EXPECT_EQ(effect.hostVersion(), std::string(kKeptBytes, 'v'));
    }
    // Short terminated texts then replace the long ones, and null pointers clear both texts to
    // empty.
    effect.setHostInfo("host", "1.2");
    EXPECT_EQ(effect.hostName(), "host");
    EXPECT_EQ(effect.hostVersion(), "1.2");
    effect.setHostInfo(nullptr, nullptr);
    EXPECT_EQ(effect.hostName(), "");
    EXPECT_EQ(effect.hostVersion(), "");
}

TEST(HostTexts, UnterminatedTextParameterIsCutAtTheLimit)
{
    ProbeEffect effect(probeDescriptor());
    GuardedBytes text(kKeptBytes, 't');
    ASSERT_NE(text.data(), nullptr);
    ASSERT_EQ(effect.setTextParameter(hLabel, text.data()), ffgl::kSuccess);
    EXPECT_EQ(effect.paramText(kLabel), std::string(kKeptBytes, 't'));
}

} // namespace
} // namespace unit
