// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests that need a network peer. It serves canned
// answers per path and can misbehave on purpose (stall, cut a body short, drip slowly).
// Every wait is bounded, and stop() (also run by the destructor) ends every connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dktest
{
class LoopbackHttpServer
{
public:
    struct Response
    {
        int status = 200;
        std::string body;
        /** Send no Content-Length and end the body by closing the connection. */
        bool omitLength = false;
        /** Announce this many bytes instead of the body's size (a cut-off answer). */
        long long announcedLength = -1;
        /** Send this many body bytes, then go silent until the server stops. */
        long long stallAfterBytes = -1;
        /** Accept the request but never answer. */
        bool stallBeforeHeaders = false;
        /** Pause between body chunks of chunkBytes. */
        int dripDelayMs = 0;
        size_t chunkBytes = 16384;
    };

    LoopbackHttpServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind (listener, (sockaddr*) &address, sizeof (address)) != 0 || ::listen (listener, 16) != 0)
        {
            ::close (listener);
            listener = -1;
            return;
        }
        socklen_t length = sizeof (address);
        ::getsockname (listener, (sockaddr*) &address, &length);
        boundPort = ntohs (address.sin_port);
        acceptThread = std::thread ([this] { acceptLoop(); });
    }

    ~LoopbackHttpServer() { stop(); }

    int port() const { return boundPort; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string (boundPort); }
    std::string url (const std::string& path) const { return base() + path; }

    void setRoute (const std::string& path, Response response)
    {
        std::lock_guard<std::mutex> lock (mutex);
        routes[path] = std::move (response);
    }

    /** Accepts requests for these paths but never answers them. */
    void stallRoutes (std::initializer_list<std::string> paths)
    {
        Response silent;
        silent.stallBeforeHeaders = true;
        for (const auto& path : paths)
            setRoute (path, silent);
    }

    /** Request targets (path and query) in arrival order. */
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return received;
    }

    /** Waits until at least n requests arrived, at most timeoutMs. */
    bool waitForRequests (size_t n, int timeoutMs = 10000) const
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return received.size() >= n; });
    }

    /** Connections currently being answered (a stalled one counts until it ends). */
    int openConnections() const { return open.load(); }
    /** The most connections that were ever answered at the same time. */
    int peakConnections() const { return peak.load(); }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            if (stopping)
                return;
            stopping = true;
        }
        changed.notify_all();
        if (acceptThread.joinable())
            acceptThread.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock (mutex);
            workers.swap (connectionThreads);
        }
        for (auto& t : workers)
            t.join();
        if (listener >= 0)
            ::close (listener);
        listener = -1;
    }

    /** A port on 127.0.0.1 where nothing listens: connections are refused. */
    static int closedPort()
    {
        int s = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        ::bind (s, (sockaddr*) &address, sizeof (address));
        socklen_t length = sizeof (address);
        ::getsockname (s, (sockaddr*) &address, &length);
        ::close (s);
        return ntohs (address.sin_port);
    }

private:
    bool isStopping() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return stopping;
    }

    void acceptLoop()
    {
        while (! isStopping())
        {
            pollfd p { listener, POLLIN, 0 };
            if (::poll (&p, 1, 50) <= 0)
                continue;
            const int client = ::accept (listener, nullptr, nullptr);
            if (client < 0)
                continue;
            // A peer that stops reading must not keep a sender (and so stop()) waiting for ever.
            timeval sendLimit { 5, 0 };
            ::setsockopt (client, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof (sendLimit));
            std::lock_guard<std::mutex> lock (mutex);
            const int now = ++open;
            if (now > peak)
                peak = now;
            connectionThreads.emplace_back ([this, client] {
                serve (client);
                ::close (client);
                --open;
            });
        }
    }

    // Waits up to ms, returning early when the server stops; true when it stops.
    bool pause (int ms)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (ms), [this] { return stopping; });
    }

    bool sendAll (int client, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto n = ::send (client, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= (size_t) n;
        }
        return true;
    }

    void serve (int client)
    {
        std::string request;
        char buffer[2048];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384)
        {
            if (isStopping() || std::chrono::steady_clock::now() > deadline)
                return;
            pollfd p { client, POLLIN, 0 };
            if (::poll (&p, 1, 50) <= 0)
                continue;
            const auto n = ::recv (client, buffer, sizeof (buffer), 0);
            if (n <= 0)
                return;
            request.append (buffer, (size_t) n);
        }

        const auto firstSpace = request.find (' ');
        const auto secondSpace = request.find (' ', firstSpace + 1);
        const auto target = request.substr (firstSpace + 1, secondSpace - firstSpace - 1);
        const auto path = target.substr (0, target.find ('?'));

        Response response;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock (mutex);
            received.push_back (target);
            if (auto it = routes.find (path); it != routes.end())
            {
                response = it->second;
                found = true;
            }
        }
        changed.notify_all();

        if (! found)
            response = Response { 404, "not found" };

        if (response.stallBeforeHeaders)
        {
            pause (30000);
            return;
        }

        std::string head = "HTTP/1.1 " + std::to_string (response.status) + " X\r\nConnection: close\r\n";
        if (! response.omitLength)
        {
            const auto length = response.announcedLength >= 0 ? (unsigned long long) response.announcedLength
                                                              : (unsigned long long) response.body.size();
            head += "Content-Length: " + std::to_string (length) + "\r\n";
        }
        head += "\r\n";
        if (! sendAll (client, head.data(), head.size()))
            return;

        size_t sent = 0;
        const auto limit = response.stallAfterBytes >= 0 ? std::min (response.body.size(), (size_t) response.stallAfterBytes)
                                                         : response.body.size();
        while (sent < limit)
        {
            const auto n = std::min (response.chunkBytes, limit - sent);
            if (! sendAll (client, response.body.data() + sent, n))
                return;
            sent += n;
            if (response.dripDelayMs > 0 && pause (response.dripDelayMs))
                return;
        }

        if (response.stallAfterBytes >= 0)
            pause (30000);
    }

    int listener = -1;
    int boundPort = 0;
    std::atomic<int> open { 0 };
    std::atomic<int> peak { 0 };
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::map<std::string, Response> routes;
    std::vector<std::string> received;
    std::thread acceptThread;
    std::vector<std::thread> connectionThreads;
};
} // namespace dktest
