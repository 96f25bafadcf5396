/*
 * Runs a program as a child process that talks in lines over two pipes. The constructor builds
 * argv and an environment from ours plus replacements, spawns the program with its stdin and
 * stdout on the pipes, and keeps the parent's ends. send writes one line and readLine buffers
 * reads until a line feed or the timeout. The destructor closes the child's input so it can
 * finish, then reaps it, or kills it after 5 s.
 */
#include "support/ChildProgram.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The POSIX process environment, copied below as the base of the child's.
extern char** environ;

namespace quendle::testing
{
ChildProgram::ChildProgram (const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& environment)
{
    int input[2], output[2];
    // O_CLOEXEC keeps these descriptors out of the child; the dup2 actions below give the child
    // only its stdin and stdout. If a pipe cannot be made the object keeps pid -1.
    if (::pipe2 (input, O_CLOEXEC) != 0 || ::pipe2 (output, O_CLOEXEC) != 0)
        return;

    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        bool replaced = false;
        // rfind (name + "=", 0) == 0 is a prefix test, so with a replacement for PATH the
        // inherited "PATH=..." entry is dropped.
        for (const auto& [name, value] : environment)
            replaced = replaced || entry.rfind (name + "=", 0) == 0;
        if (! replaced)
            envText.push_back (entry);
    }
    // Replacements are appended after the inherited entries, so each named variable appears
    // exactly once, with its new value.
    for (const auto& [name, value] : environment)
        envText.push_back (name + "=" + value);

    // argv[0] is the program path. posix_spawn takes non-const char pointers, hence the casts; the
    // strings stay alive until the call returns.
    std::vector<char*> argv { const_cast<char*> (program.c_str()) };
    for (const auto& arg : args)
        argv.push_back (const_cast<char*> (arg.c_str()));
    argv.push_back (nullptr);
    std::vector<char*> envp;
    // envp points into envText, which must outlive the posix_spawn call.
    for (auto& entry : envText)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);

    // A non-zero result means no child was started, and pid -1 makes the destructor skip waiting.
    if (::posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);

    ::close (input[0]);
    ::close (output[1]);
    // The child's ends were closed just above, so the parent reads end of file once the child
    // closes its output, and the child reads end of input once toChild is closed.
    toChild = input[1];
    fromChild = output[0];
}

ChildProgram::~ChildProgram()
{
    if (toChild >= 0)
        ::close (toChild);

    if (pid > 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        int status = 0;
        // WNOHANG checks every 5 ms without blocking; past the deadline, SIGKILL and a blocking
        // waitpid reap the child.
        while (::waitpid (pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    if (fromChild >= 0)
        ::close (fromChild);
}

void ChildProgram::send (const std::string& line)
{
    // The line feed is added here; the write result is deliberately ignored.
    const auto text = line + "\n";
    if (toChild >= 0)
        [[maybe_unused]] const auto written = ::write (toChild, text.data(), text.size());
}

std::optional<std::string> ChildProgram::readLine (int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        // A complete line already buffered is returned before reading more, so one read that
        // brings several lines serves several calls.
        if (const auto end = pending.find ('\n'); end != std::string::npos)
        {
            auto line = pending.substr (0, end);
            pending.erase (0, end + 1);
            return line;
        }

        // The time left is recomputed on each pass, so timeoutMs bounds the whole call rather than
        // each poll.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        pollfd readable { fromChild, POLLIN, 0 };
        // On timeout, error, or no readable data the call gives nothing, and any partial line
        // stays in pending for the next call.
        if (left <= 0 || ::poll (&readable, 1, (int) left) != 1)
            return std::nullopt;

        char buffer[512];
        const auto n = ::read (fromChild, buffer, sizeof (buffer));
        // 0 means the child closed its output and a negative value is an error; either way the
        // wait ends with nothing.
        if (n <= 0)
            return std::nullopt;
        pending.append (buffer, (size_t) n);
    }
}
} // namespace quendle::testing
