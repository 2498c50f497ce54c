// A child process with its standard input and output as pipes and its standard error kept in memory, for
// talking to ffmpeg and ffprobe. Every descriptor the tool opens is close-on-exec, so a child never holds
// another child's pipe open (an encoder would otherwise never see the end of its input).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace toolkit {

class Subprocess {
public:
    // Inherit: the tool's own descriptor (an encoder writing to the tool's standard output).
    enum class Stream { Pipe, Null, Inherit };

    // Starts `arguments[0]`, found on PATH. Throws ToolError when it cannot be started.
    Subprocess(const std::vector<std::string>& arguments, Stream input, Stream output);
    // Kills a child that is still running, then reaps it.
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // Reads up to `size` bytes, waiting until they have all come or the output ends; returns the count read.
    size_t readFully(void* data, size_t size);
    // Writes everything; false when the child has closed its input (it exited or failed).
    bool writeFully(const void* data, size_t size);
    void closeInput();
    void closeOutput();

    // Waits for the child and returns its exit status (128 + signal when it was killed).
    int wait();
    // True once the child has ended (it is not reaped: wait() still gives the status).
    bool ended() const;
    // SIGKILL unless told otherwise; nothing once the child has been reaped.
    void kill(int signal = 9);
    // What the child printed on standard error so far, without trailing blank lines.
    std::string errorText() const;
    // The last non-empty line of errorText(): ffmpeg puts the reason for a failure there.
    std::string lastErrorLine() const;

private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    int status_ = -1;
};

// Ends every child still running (SIGKILL): a tool that is told to stop must not leave ffmpeg behind, and a
// child blocked on its input (a FIFO nobody writes) would otherwise keep the tool's reads blocked for ever.
// Async-signal-safe: for signal handlers.
void killAllChildren();
// True once killAllChildren() has run: the tool is stopping, and a thread waiting on something outside it (a
// reader of its standard output) must give up.
bool allChildrenKilled();

// Runs a child to completion and returns its standard output; `status` receives its exit status.
std::string runAndCapture(const std::vector<std::string>& arguments, int& status, std::string* errorText = nullptr);

}  // namespace toolkit
