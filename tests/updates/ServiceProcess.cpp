// One update service in a process of its own, driven line by line on standard input, so tests can run
// several instances against one shared update folder:
//   show | hide          the notice shows or hides (setVisible)
//   act <action> <value> queue a command (the Action's number)
//   snap                 print "update=<sequence or 0> automatic=<0|1> beta=<0|1> status=<text>"
//   limit-file-size <n>  files cannot grow past n bytes (-1: no limit), writes past it fail as on a
//                        full disk
//   limit-threads <n>    as root, become the user nobody, allowed n threads more than run now; answers
//                        "skip <why>" where that cannot be set up exactly
//   lift-thread-limit    as many threads as the user's hard limit allows
//   quit                 destroy the service, lift a thread limit and end
// Every line is answered with one line. Arguments: site, packed system version, pass interval in ms.
#include "support/UpdateServiceSupport.h"
#include "updates/Service.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
std::string limitFileSize (long long bytes)
{
    std::signal (SIGXFSZ, SIG_IGN);   // the write fails with EFBIG instead of ending the process
    // Only the soft limit, so it can be lifted again without privileges.
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes < 0 ? limit.rlim_max : static_cast<rlim_t> (bytes);
    return ::setrlimit (RLIMIT_FSIZE, &limit) == 0 ? "ok" : "failed";
}

int threadsOfThisProcess()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("Threads:", 0) == 0)
            return std::stoi (line.substr (8));
    return -1;
}

/** Starts one thread and returns once the system has reaped it; a joined thread counts against the limit
    until then. */
void runOneThreadUntilReaped()
{
    pid_t id = 0;
    std::thread ([&id] { id = ::gettid(); }).join();
    const auto task = "/proc/self/task/" + std::to_string (id);
    while (::access (task.c_str(), F_OK) == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/** True when exactly `count` more threads can run at once: the limit counts every process of the user,
    and a sanitizer's runtime may run threads of its own. */
bool exactlyThisManyMoreThreadsStart (int count)
{
    const int before = threadsOfThisProcess();
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    const auto waitForRelease = [&] {
        std::unique_lock<std::mutex> lock (mutex);
        released.wait (lock, [&] { return release; });
    };

    std::vector<std::thread> started;
    bool refused = false;
    try
    {
        for (int i = 0; i <= count; ++i)
            started.emplace_back (waitForRelease);
    }
    catch (const std::system_error&)
    {
        refused = true;
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        release = true;
    }
    released.notify_all();
    const auto startedCount = static_cast<int> (started.size());
    for (auto& thread : started)
        thread.join();

    // A joined thread counts against the limit until the system has reaped it.
    while (threadsOfThisProcess() > before)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return refused && startedCount == count;
}

std::string limitThreads (int more)
{
    if (::geteuid() != 0)
        return "skip not root, so another user's limit cannot be set";
    const passwd* nobody = ::getpwnam ("nobody");
    if (nobody == nullptr)
        return "skip no user nobody";

    // A runtime may start a helper with the first thread (ThreadSanitizer does): it runs before the limit
    // and counts among the threads that run now.
    runOneThreadUntilReaped();

    // Only the soft limit, so quit can lift it again: a sanitizer's leak check needs a thread at exit.
    rlimit limit {};
    ::getrlimit (RLIMIT_NPROC, &limit);
    limit.rlim_cur = static_cast<rlim_t> (threadsOfThisProcess() + more);
    if (limit.rlim_cur > limit.rlim_max || ::setrlimit (RLIMIT_NPROC, &limit) != 0 || ::setgroups (0, nullptr) != 0
        || ::setgid (nobody->pw_gid) != 0 || ::setuid (nobody->pw_uid) != 0)
        return "skip the user could not be changed";

    return exactlyThisManyMoreThreadsStart (more) ? "ok" : "skip other processes of nobody take part of the limit";
}

void liftThreadLimit()
{
    rlimit limit {};
    ::getrlimit (RLIMIT_NPROC, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit (RLIMIT_NPROC, &limit);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: " << argv[0] << " <site> <macOSVersion> <passMs>\n";
        return 2;
    }

    auto config = quendle::testing::testConfig (argv[1], std::stoi (argv[2]));
    config.passInterval = std::chrono::milliseconds (std::stoi (argv[3]));

    auto service = std::make_unique<kvl::updates::Service> (config);

    std::string line;
    while (std::getline (std::cin, line))
    {
        std::istringstream words (line);
        std::string command;
        words >> command;

        if (command == "show" || command == "hide")
        {
            service->setVisible (command == "show");
        }
        else if (command == "act")
        {
            int actionNumber = -1;
            long long value = 0;
            words >> actionNumber >> value;
            service->action (static_cast<kvl::updates::Action> (actionNumber), value);
        }
        else if (command == "snap")
        {
            kvl::updates::Snapshot copy;
            {
                const std::lock_guard<std::mutex> lock (service->stateMutex);
                copy = service->snapshot;
            }
            std::cout << "update=" << (copy.update.has_value() ? copy.update->sequence : 0)
                      << " automatic=" << copy.automatic << " beta=" << copy.beta
                      << " status=" << copy.status << std::endl;
            continue;
        }
        else if (command == "limit-file-size")
        {
            long long bytes = -1;
            words >> bytes;
            std::cout << limitFileSize (bytes) << std::endl;
            continue;
        }
        else if (command == "limit-threads")
        {
            int more = 0;
            words >> more;
            std::cout << limitThreads (more) << std::endl;
            continue;
        }
        else if (command == "lift-thread-limit")
        {
            liftThreadLimit();
        }
        else if (command == "quit")
        {
            service.reset();
            liftThreadLimit();
            std::cout << "bye" << std::endl;
            return 0;
        }

        std::cout << "ok" << std::endl;
    }
    return 0;
}
