#pragma once

namespace gpu {

// Reads and discards pending GL errors, at most `maxReads` of them, so that neither our checks nor
// the host's see errors that are not theirs.
void drainGLErrors(int maxReads = 8);

} // namespace gpu
