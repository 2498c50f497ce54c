// A pause at the start of the commit, for tests: a signal that comes while the outputs are put in place can
// then be sent at that moment, not by luck. Set only by tests; without MORVANITH_TEST_COMMIT_GATE it does
// nothing.
#pragma once

namespace render {

// When MORVANITH_TEST_COMMIT_GATE names a FIFO, opens it and reads it to its end: the test holds the commit
// for as long as it keeps the FIFO open for writing.
void passCommitGate();

}  // namespace render
