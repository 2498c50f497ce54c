/*
 * Runs a child program with posix_spawnp, giving its standard input and output each a pipe or
 * /dev/null, and sending its standard error to an anonymous memory file that is read back later.
 * Each child's pid sits in a fixed table of atomics so that killAllChildren can SIGKILL them from
 * a signal handler; wait() removes the pid from the table before reaping. readFully and writeFully
 * loop over short transfers and EINTR, and runAndCapture combines them for one-shot commands.
 */
#include "toolkit/subprocess.h"

#include "toolkit/tool_error.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace toolkit {
namespace {

// Resets fd to -1, so closing twice is harmless.
void closeDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The children alive now, for killAllChildren(). A fixed table of atomics is all a signal handler may touch.
constexpr int kMaxChildren = 64;
std::atomic<pid_t> gChildren[kMaxChildren];

// Claims the first zero slot atomically; when all 64 slots are taken, the pid goes unrecorded and
// killAllChildren cannot reach it.
void registerChild(pid_t pid) {
    for (std::atomic<pid_t>& slot : gChildren) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid)) return;
    }
}

void unregisterChild(pid_t pid) {
    for (std::atomic<pid_t>& slot : gChildren) {
        pid_t expected = pid;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

std::atomic<bool> gAllChildrenKilled{false};

}  // namespace

bool allChildrenKilled() { return gAllChildrenKilled.load(); }

void killAllChildren() {
    // The flag is set first so that StreamRelay copies stop even for children the table misses;
    // only atomics and kill() are used here, both usable from a signal handler.
    gAllChildrenKilled.store(true);
    for (std::atomic<pid_t>& slot : gChildren) {
        const pid_t pid = slot.load();
        if (pid > 0) ::kill(pid, SIGKILL);
    }
}

Subprocess::Subprocess(const std::vector<std::string>& arguments, Stream input, Stream output) {
    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the tool's pipe ends out of every child; dup2 in the spawn actions gives the
    // child its own copy without the flag.
    if (input == Stream::Pipe && pipe2(inputPipe, O_CLOEXEC) != 0)
        throw ToolError("cannot make a pipe: " + std::string(std::strerror(errno)));
    if (output == Stream::Pipe && pipe2(outputPipe, O_CLOEXEC) != 0) {
        closeDescriptor(inputPipe[0]);
        closeDescriptor(inputPipe[1]);
        throw ToolError("cannot make a pipe: " + std::string(std::strerror(errno)));
    }
    // Standard error goes to memory rather than a pipe: nobody has to drain it while the child runs.
    error_ = memfd_create("subprocess-stderr", MFD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A Stream that is neither Pipe nor Null adds no action, so the child inherits the tool's
    // descriptor.
    if (input == Stream::Pipe)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
    else if (input == Stream::Null)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output == Stream::Pipe)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    else if (output == Stream::Null)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (error_ >= 0)
        posix_spawn_file_actions_adddup2(&actions, error_, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Searches PATH for argv[0] and returns an error number instead of setting errno.
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here; a write end still held by the tool would keep readFully
    // from ever seeing end-of-file.
    closeDescriptor(inputPipe[0]);
    closeDescriptor(outputPipe[1]);
    input_ = inputPipe[1];
    output_ = outputPipe[0];
    if (result != 0) {
        closeDescriptor(input_);
        closeDescriptor(output_);
        closeDescriptor(error_);
        throw ToolError("cannot run '" + arguments[0] + "': " + std::strerror(result));
    }
    pid_ = pid;
    registerChild(pid);
}

Subprocess::~Subprocess() {
    closeDescriptor(input_);
    closeDescriptor(output_);
    // status_ stays negative until wait() records an exit, so a child that was never waited for is
    // killed and reaped here.
    if (pid_ > 0 && status_ < 0) {
        kill();
        wait();
    }
    closeDescriptor(error_);
}

// Returns fewer than size bytes only at end-of-file, on an error other than EINTR, or once
// closeOutput() has run; callers treat a short count as the end.
size_t Subprocess::readFully(void* data, size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < size && output_ >= 0) {
        const ssize_t got = ::read(output_, bytes + done, size - done);
        if (got > 0) {
            done += static_cast<size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    return done;
}

// A zero-byte write is retried; returns false on a closed input or on any error other than EINTR.
bool Subprocess::writeFully(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        if (input_ < 0) return false;
        // The tool ignores SIGPIPE, so a child that went away shows up here as EPIPE.
        const ssize_t wrote = ::write(input_, bytes + done, size - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
        } else if (wrote < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

void Subprocess::closeInput() { closeDescriptor(input_); }
void Subprocess::closeOutput() { closeDescriptor(output_); }

int Subprocess::wait() {
    if (pid_ <= 0) return status_;
    if (status_ >= 0) return status_;
    // Wait for the end without reaping, so that the pid leaves the table before the kernel may reuse it.
    siginfo_t info {};
    while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) break;
    }
    unregisterChild(pid_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) return status_ = 127;
    }
    // Exit 1 gives 1; death by SIGKILL (9) gives 128 + 9 = 137; a failed waitpid above gives 127.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

bool Subprocess::ended() const {
    if (pid_ <= 0 || status_ >= 0) return true;
    siginfo_t info {};
    // WNOHANG with WNOWAIT checks without blocking or reaping; si_pid stays 0 while the child
    // runs, so that case returns false.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == pid_;
}

void Subprocess::kill(int signal) {
    // Nothing is sent after wait(), when the pid may already belong to another process.
    if (pid_ > 0 && status_ < 0) ::kill(pid_, signal);
}

std::string Subprocess::errorText() const {
    std::string text;
    if (error_ < 0) return text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // pread leaves the descriptor's shared offset alone, and the child keeps writing at that
        // offset.
        const ssize_t got = pread(error_, buffer, sizeof buffer, offset);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// "x\nreason\nConversion failed!\n" yields "reason"; empty lines are skipped too, and when none is
// left the result is an empty string.
std::string Subprocess::lastErrorLine() const {
    const std::string text = errorText();
    size_t end = text.size();
    while (end > 0) {
        const size_t newline = text.rfind('\n', end - 1);
        const size_t begin = newline == std::string::npos ? 0 : newline + 1;
        std::string line = text.substr(begin, end - begin);
        // ffmpeg's closing summary says only that something went wrong; the reason is on a line before it.
        if (!line.empty() && line != "Conversion failed!") return line;
        if (newline == std::string::npos) break;
        end = newline;
    }
    return {};
}

// Standard input is /dev/null; output is read until a short read, and then the exit status is
// stored in status.
std::string runAndCapture(const std::vector<std::string>& arguments, int& status, std::string* errorText) {
    Subprocess child(arguments, Subprocess::Stream::Null, Subprocess::Stream::Pipe);
    std::string output;
    char buffer[4096];
    for (;;) {
        const size_t got = child.readFully(buffer, sizeof buffer);
        output.append(buffer, got);
        if (got < sizeof buffer) break;
    }
    status = child.wait();
    if (errorText) *errorText = child.errorText();
    return output;
}

}  // namespace toolkit
