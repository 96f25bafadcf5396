#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quendle::testing
{
/** A program run as a child process that takes lines on its standard input and answers with lines on
    its standard output. */
class ChildProgram
{
public:
    /** Starts program with args; each of environment replaces or adds one variable of ours. */
    ChildProgram (const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& environment);

    /** Closes the child's input and waits for it to end; kills it when it takes longer than 5 s. */
    ~ChildProgram();

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

    bool isRunning() const { return pid > 0; }

    void send (const std::string& line);

    /** The next line of output without its line feed, or none when none came within timeoutMs. */
    std::optional<std::string> readLine (int timeoutMs);

private:
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string pending;
};
} // namespace quendle::testing
