#pragma once

namespace gpu {

// Reads and discards pending GL errors, so that neither our checks nor the host's see errors that are
// not theirs. GL flags each of its eight error codes at most once, so eight reads clear every flag; the
// bound keeps a lost context, which may report an error on every read, from holding the caller.
void drainGLErrors();

} // namespace gpu
