// A real HTTP server on the loopback interface for the tests of the internet calls and of the
// firmware catalogue: it listens on a free port from construction to destruction and answers each
// path as the test scripts it (a status and body, a redirect, a body cut short, a chunked body, an
// answer held back until the test lets it go). Every request is counted per path.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TLoopbackHttpServer {
public:
    TLoopbackHttpServer() {
        FPort = FServer.bind_to_any_port("127.0.0.1");
        if (FPort <= 0)
            throw std::runtime_error("the loopback server found no free port");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!FServer.is_running()) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the loopback server did not start");
            std::this_thread::yield();
        }
    }
    ~TLoopbackHttpServer() {
        OpenGate();
        FServer.stop();
        FThread.join();
    }
    TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
    TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

    int Port() const { return FPort; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }

    // The path answers with the status and the whole body.
    void Serve(const std::string& path, int status, const std::string& body) {
        FServer.Get(path, [this, path, status, body](const httplib::Request&, httplib::Response& response) {
            Count(path);
            response.status = status;
            response.set_content(body, "application/octet-stream");
        });
    }
    // The path redirects to the target address.
    void Redirect(const std::string& path, const std::string& target, int status = 302) {
        FServer.Get(path, [this, path, target, status](const httplib::Request&, httplib::Response& response) {
            Count(path);
            response.set_redirect(target, status);
        });
    }
    // The path announces `announced` bytes, sends the body (shorter) and closes the connection.
    void CutShort(const std::string& path, size_t announced, const std::string& body) {
        FServer.Get(path, [this, path, announced, body](const httplib::Request&, httplib::Response& response) {
            Count(path);
            response.set_content_provider(announced, "application/octet-stream",
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset < body.size())
                                                  sink.write(body.data() + offset, body.size() - offset);
                                              return offset < body.size();
                                          });
        });
    }
    // The path answers with a chunked body of the chunks; when `complete` is false the connection
    // is closed after the last chunk without the closing empty chunk.
    void Chunked(const std::string& path, const std::vector<std::string>& chunks, bool complete = true) {
        FServer.Get(path, [this, path, chunks, complete](const httplib::Request&, httplib::Response& response) {
            Count(path);
            auto next = std::make_shared<size_t>(0);
            response.set_chunked_content_provider("application/octet-stream",
                                                  [chunks, complete, next](size_t, httplib::DataSink& sink) {
                                                      if (*next < chunks.size()) {
                                                          const std::string& chunk = chunks[(*next)++];
                                                          sink.write(chunk.data(), chunk.size());
                                                          return true;
                                                      }
                                                      if (!complete)
                                                          return false;
                                                      sink.done();
                                                      return true;
                                                  });
        });
    }
    // The path holds its answer back until OpenGate, then answers as Serve would.
    void ServeAfterGate(const std::string& path, int status, const std::string& body) {
        FServer.Get(path, [this, path, status, body](const httplib::Request&, httplib::Response& response) {
            Count(path);
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [this] { return FGateOpen; });
            response.status = status;
            response.set_content(body, "application/octet-stream");
        });
    }
    void OpenGate() {
        std::lock_guard lock(FMutex);
        FGateOpen = true;
        FChanged.notify_all();
    }

    int Hits(const std::string& path) const {
        std::lock_guard lock(FMutex);
        auto it = FHits.find(path);
        return it == FHits.end() ? 0 : it->second;
    }
    // Waits until the path has had `count` requests; false when that takes longer than the limit.
    bool WaitForHits(const std::string& path, int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, limit, [&] {
            auto it = FHits.find(path);
            return it != FHits.end() && it->second >= count;
        });
    }

private:
    void Count(const std::string& path) {
        std::lock_guard lock(FMutex);
        ++FHits[path];
        FChanged.notify_all();
    }

    httplib::Server FServer;
    std::thread FThread;
    int FPort = 0;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::map<std::string, int> FHits;
    bool FGateOpen = false;
};

} // namespace testsupport
