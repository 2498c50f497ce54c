#include "commit_gate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace render {

void passCommitGate() {
    const char* gate = std::getenv("MORVANITH_TEST_COMMIT_GATE");
    if (gate == nullptr || *gate == '\0') return;
    int fd = -1;
    do fd = open(gate, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    char byte;
    ssize_t got;
    // A signal that comes meanwhile interrupts the read; the gate stays shut until the writer closes it.
    do got = read(fd, &byte, 1);
    while (got > 0 || (got < 0 && errno == EINTR));
    close(fd);
}

}  // namespace render
