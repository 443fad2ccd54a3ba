/*
 * Runs an HTTP server on a loopback port in its own thread. It answers the library resource path
 * with one canned reply and counts the requests. The constructor registers the handlers, binds,
 * starts listening and then waits for an answer from /ready. Stop wakes a stalled handler before
 * it stops the server and joins the thread.
 */
#include "library_server.h"

#include "db/library_fetch.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace brevanti::testing {

LibraryTestServer::LibraryTestServer(Reply reply)
    : fReply(std::move(reply)), fServer(std::make_unique<httplib::Server>()) {
    fServer->Get(LibraryResourcePath(), [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(fMutex);
        ++fRequests;
        // wait_for releases fMutex while it waits, so Stop can set fStopping and Requests can
        // still read the count. The reply goes out after ten seconds at the latest.
        if (fReply.Stall)
            fReleased.wait_for(lock, std::chrono::seconds(10), [this] { return fStopping; });
        response.status = fReply.Status;
        response.set_content(fReply.Body, "application/json");
    });
    fServer->Get("/ready", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    fPort = fServer->bind_to_any_port("127.0.0.1");
    fThread = std::jthread([this] { fServer->listen_after_bind(); });
    // Stopping only works once the accept loop runs; an answered request proves that it does.
    httplib::Client client("127.0.0.1", fPort);
    client.Get("/ready");
}

LibraryTestServer::~LibraryTestServer() {
    Stop();
}

int LibraryTestServer::Requests() const {
    std::lock_guard lock(fMutex);
    return fRequests;
}

void LibraryTestServer::Stop() {
    {
        std::lock_guard lock(fMutex);
        // The flag is set under the lock before notify_all, so a handler cannot miss the wake-up
        // between checking fStopping and starting to wait.
        fStopping = true;
    }
    fReleased.notify_all();
    fServer->stop();
    if (fThread.joinable())
        fThread.join();
}

int LibraryTestServer::RefusingPort() {
    // A socket that is bound but never listens holds the port, so connections to it are refused.
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

} // namespace brevanti::testing
