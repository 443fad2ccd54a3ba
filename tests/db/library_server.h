#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace brevanti::testing {

// A data service on 127.0.0.1 with an ephemeral port that serves one canned reply at the library's resource path.
class LibraryTestServer {
public:
    struct Reply {
        int Status = 200;
        std::string Body;
        // The reply is held back until the server stops: slower than any read time-out of a test.
        bool Stall = false;
    };

    explicit LibraryTestServer(Reply reply);
    ~LibraryTestServer();
    LibraryTestServer(const LibraryTestServer&) = delete;
    LibraryTestServer& operator=(const LibraryTestServer&) = delete;

    int Port() const { return fPort; }
    int Requests() const;
    // Stops serving; the port then refuses connections.
    void Stop();

    // A port on which nothing listens.
    static int RefusingPort();

private:
    Reply fReply;
    std::unique_ptr<httplib::Server> fServer;
    std::jthread fThread;
    int fPort = 0;
    mutable std::mutex fMutex;
    std::condition_variable fReleased;
    bool fStopping = false;
    int fRequests = 0;
};

} // namespace brevanti::testing
