/*
 * Runs the loopback test server. The constructor binds a listener on a system-chosen port and
 * starts an accept thread that polls it and gives each connection its own thread. handle reads the
 * request head, counts its path, copies the matching Route under the mutex, then answers, stays
 * silent or trickles. The destructor sets stopping, joins the accept thread and then every
 * connection thread.
 */
#include "support/LocalHttpServer.h"

#include <poll.h>
#include <csignal>

namespace quendle::testing
{
namespace
{
// Reason phrase for the status line; any status not listed gets "Status", so 500 is sent as
// "HTTP/1.1 500 Status".
std::string reasonOf (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 404: return "Not Found";
        default:  return "Status";
    }
}

bool writeAll (juce::StreamingSocket& socket, const std::string& bytes)
{
    // One write call, counted as success only when it reports every byte; a short or failed write
    // ends the trickle loop.
    return socket.write (bytes.data(), (int) bytes.size()) == (int) bytes.size();
}

/** The request head up to the blank line; empty when the peer went away or took too long. */
std::string readRequestHead (juce::StreamingSocket& socket)
{
    std::string head;
    char buffer[1024];
    // Reads until the blank line ending the head or until 16384 bytes arrived; bytes after the
    // blank line are kept but never examined.
    while (head.find ("\r\n\r\n") == std::string::npos && head.size() < 16384)
    {
        if (socket.waitUntilReady (true, 2000) != 1)
            return {};
        const int n = socket.read (buffer, (int) sizeof (buffer), false);
        if (n <= 0)
            return {};
        head.append (buffer, (size_t) n);
    }
    return head;
}
} // namespace

LocalHttpServer::LocalHttpServer()
{
    // A client that gives up mid-answer must not end the test process.
    std::signal (SIGPIPE, SIG_IGN);
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("test server cannot listen on 127.0.0.1");
    acceptor = std::thread ([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stopping.store (true);
    // The accept thread is joined first, so no client thread can be added once the list is taken;
    // the silent and trickle loops watch stopping, so their joins end.
    acceptor.join();

    std::vector<std::thread> toJoin;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        toJoin.swap (clients);
    }
    for (auto& client : toJoin)
        client.join();
}

juce::String LocalHttpServer::address (const juce::String& prefix) const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + prefix;
}

void LocalHttpServer::serve (const std::string& path, Route route)
{
    const std::lock_guard<std::mutex> lock (mutex);
    routes[path] = std::move (route);
}

int LocalHttpServer::requestCount (const std::string& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = counts.find (path);
    return found == counts.end() ? 0 : found->second;
}

std::string LocalHttpServer::lastRequestLine() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return lastLine;
}

int LocalHttpServer::refusedPort()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const int port = probe.getBoundPort();
    probe.close();
    return port;
}

void LocalHttpServer::acceptLoop()
{
    while (! stopping.load())
    {
        // The 20 ms poll keeps waitForNextConnection from blocking, so stopping is noticed within
        // about 20 ms.
        pollfd pending { listener.getRawSocketHandle(), POLLIN, 0 };
        if (::poll (&pending, 1, 20) != 1)
            continue;

        // Shared ownership lets the client thread's lambda keep the socket alive until handle
        // returns.
        std::shared_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());
        if (socket == nullptr)
            continue;

        ++connections;
        const std::lock_guard<std::mutex> lock (mutex);
        clients.emplace_back ([this, socket] { handle (*socket); });
    }
    listener.close();
}

void LocalHttpServer::handle (juce::StreamingSocket& socket)
{
    const auto head = readRequestHead (socket);
    const auto requestLine = head.substr (0, head.find ("\r\n"));
    // For "GET /feed.json HTTP/1.1" the path is "/feed.json"; an empty head yields an empty path,
    // which is still counted.
    const auto pathStart = requestLine.find (' ') + 1;
    const auto path = requestLine.substr (pathStart, requestLine.find (' ', pathStart) - pathStart);

    Route route { 404, "not found", {}, Behaviour::answer, {} };
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lastLine = requestLine;
        ++counts[path];
        // The route is copied under the lock and used after release, so beforeAnswer may call
        // serve or requestCount without deadlocking.
        if (const auto found = routes.find (path); found != routes.end())
            route = found->second;
    }

    if (route.behaviour == Behaviour::silent)
    {
        // Hold the connection until the peer gives up or the server stops.
        char sink[256];
        while (! stopping.load())
        {
            const int ready = socket.waitUntilReady (true, 20);
            // A read of zero bytes or fewer after readiness means the peer closed; an error from
            // the wait ends the hold as well.
            if (ready < 0 || (ready == 1 && socket.read (sink, (int) sizeof (sink), false) <= 0))
                break;
        }
        return;
    }

    if (route.behaviour == Behaviour::trickle)
    {
        // Fast enough to pass any low-speed limit, far too slow to ever finish.
        if (! writeAll (socket, "HTTP/1.1 200 OK\r\nContent-Length: 60000\r\nConnection: close\r\n\r\n"))
            return;
        // 200 bytes every 100 ms is about 2000 bytes a second.
        const std::string chunk (200, ' ');
        while (! stopping.load() && writeAll (socket, chunk))
            juce::Thread::sleep (100);
        return;
    }

    if (route.beforeAnswer)
        route.beforeAnswer();

    // Content-Length always matches the body; extraHeaders sit between it and the blank line,
    // which is why each must end in CRLF.
    std::string response = "HTTP/1.1 " + std::to_string (route.status) + " " + reasonOf (route.status) + "\r\n"
                         + "Content-Length: " + std::to_string (route.body.size()) + "\r\n"
                         + "Connection: close\r\n" + route.extraHeaders + "\r\n" + route.body;
    writeAll (socket, response);
}
} // namespace quendle::testing
