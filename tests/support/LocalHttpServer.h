#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quendle::testing
{
/** A small HTTP/1.1 server on 127.0.0.1 and a free port, one thread per connection. Each path answers
    as its Route says; any other path answers 404. */
class LocalHttpServer
{
public:
    enum class Behaviour
    {
        answer,    // status, headers and body, then close
        silent,    // accept the connection and never answer
        trickle    // a 200 header announcing a long body, then a few bytes every 100 ms, never finishing
    };

    struct Route
    {
        int status = 200;
        std::string body;
        std::string extraHeaders;   // whole lines, each ending in "\r\n"
        Behaviour behaviour = Behaviour::answer;
        std::function<void()> beforeAnswer;   // runs on the connection's thread just before an answer is sent
    };

    static Route answer (int status, std::string body = {}, std::string extraHeaders = {})
    {
        return { status, std::move (body), std::move (extraHeaders), Behaviour::answer, {} };
    }
    static Route silent() { return { 200, {}, {}, Behaviour::silent, {} }; }
    static Route trickle() { return { 200, {}, {}, Behaviour::trickle, {} }; }

    LocalHttpServer();
    ~LocalHttpServer();

    /** "http://127.0.0.1:<port>" followed by prefix. */
    juce::String address (const juce::String& prefix = {}) const;

    void serve (const std::string& path, Route route);

    /** Requests seen for a path, and the request line of the last one. */
    int requestCount (const std::string& path) const;
    std::string lastRequestLine() const;
    int connectionCount() const { return connections.load(); }

    /** A port on 127.0.0.1 that nothing listens on, so a connection to it is refused. */
    static int refusedPort();

private:
    void acceptLoop();
    void handle (juce::StreamingSocket& socket);

    juce::StreamingSocket listener;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    mutable std::mutex mutex;   // guards routes, counts, lastLine and clients
    std::map<std::string, Route> routes;
    std::map<std::string, int> counts;
    std::string lastLine;
    std::vector<std::thread> clients;
    std::thread acceptor;
};
} // namespace quendle::testing
