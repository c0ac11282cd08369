// A real HTTP server on the loopback interface for the tests of the internet calls and of the
// firmware catalogue: it listens on a free port from construction to destruction and answers each
// path as the test scripts it (a status and body, a redirect, a body cut short, a chunked body, an
// answer held back until the test lets it go, a body dripped a byte at a time). Every request is
// counted per path, and every request's target is kept in the order of arrival, so that a server
// standing in for a proxy shows each whole address it was asked for, with the header lines it was
// sent. With TLS it speaks https
// with a certificate for 127.0.0.1 that it makes itself at start, signed by its own key; the test
// trusts it through CertificateFile.
#pragma once

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace testsupport {

// A key and a self-signed certificate for 127.0.0.1, made with the test and gone with it.
class TTestCertificate {
public:
    TTestCertificate() {
        FKey.reset(EVP_EC_gen("P-256"));
        FCertificate.reset(X509_new());
        if (!FKey || !FCertificate)
            throw std::runtime_error("no test key or certificate could be made");
        X509* certificate = FCertificate.get();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, FKey.get());
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        for (const auto& [id, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                        std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
            if (!extension)
                throw std::runtime_error("the test certificate's extension was refused");
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        if (X509_sign(certificate, FKey.get(), EVP_sha256()) <= 0)
            throw std::runtime_error("the test certificate could not be signed");
        // The process in the name too: test programs run side by side, and the sanitizers lay the
        // heap out alike in each.
        FFile = ::testing::TempDir() + "loopback-" + std::to_string(getpid()) + "-" +
                std::to_string(reinterpret_cast<uintptr_t>(this)) + ".pem";
        std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(FFile.c_str(), "w"), &std::fclose);
        if (!file || PEM_write_X509(file.get(), certificate) != 1)
            throw std::runtime_error("the test certificate could not be written to " + FFile);
    }
    ~TTestCertificate() { std::remove(FFile.c_str()); }
    TTestCertificate(const TTestCertificate&) = delete;
    TTestCertificate& operator=(const TTestCertificate&) = delete;

    X509* Certificate() const { return FCertificate.get(); }
    EVP_PKEY* Key() const { return FKey.get(); }
    // The certificate as a PEM file, for the client to trust.
    const std::string& File() const { return FFile; }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> FKey{nullptr, &EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> FCertificate{nullptr, &X509_free};
    std::string FFile;
};

class TLoopbackHttpServer {
public:
    enum class TScheme { Http, Https };

    explicit TLoopbackHttpServer(TScheme scheme = TScheme::Http) {
        if (scheme == TScheme::Https) {
            FCertificate = std::make_unique<TTestCertificate>();
            FServer = std::make_unique<httplib::SSLServer>(FCertificate->Certificate(), FCertificate->Key());
        } else {
            FServer = std::make_unique<httplib::Server>();
        }
        FServer->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(FMutex);
            FTargets.push_back(request.target);
            FHeaders[request.target] = request.headers;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        FPort = FServer->bind_to_any_port("127.0.0.1");
        if (FPort <= 0)
            throw std::runtime_error("the loopback server found no free port");
        FThread = std::thread([this] { FServer->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!FServer->is_running()) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the loopback server did not start");
            std::this_thread::yield();
        }
    }
    ~TLoopbackHttpServer() {
        OpenGate();
        {
            std::lock_guard lock(FMutex);
            FStopping = true;
            FChanged.notify_all();
        }
        FServer->stop();
        FThread.join();
    }
    TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
    TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

    int Port() const { return FPort; }
    std::string Url(const std::string& path) const {
        return std::string(FCertificate ? "https" : "http") + "://127.0.0.1:" + std::to_string(FPort) + path;
    }
    // The certificate file of an https server (the client must trust it); empty for http.
    std::string CertificateFile() const { return FCertificate ? FCertificate->File() : std::string(); }

    // The path answers with the status and the whole body.
    void Serve(const std::string& path, int status, const std::string& body) {
        FServer->Get(path, [this, path, status, body](const httplib::Request&, httplib::Response& response) {
            Count(path);
            response.status = status;
            response.set_content(body, "application/octet-stream");
        });
    }
    // The path redirects to the target address.
    void Redirect(const std::string& path, const std::string& target, int status = 302) {
        FServer->Get(path, [this, path, target, status](const httplib::Request&, httplib::Response& response) {
            Count(path);
            response.set_redirect(target, status);
        });
    }
    // The path redirects with one Location header for each of the targets, in order.
    void RedirectWithLocations(const std::string& path, const std::vector<std::string>& targets,
                               int status = 302) {
        FServer->Get(path,
                     [this, path, targets, status](const httplib::Request&, httplib::Response& response) {
                         Count(path);
                         response.status = status;
                         for (const std::string& target : targets)
                             response.set_header("Location", target);
                     });
    }
    // The path announces `announced` bytes, sends the body (shorter) and closes the connection.
    void CutShort(const std::string& path, size_t announced, const std::string& body) {
        FServer->Get(path, [this, path, announced, body](const httplib::Request&, httplib::Response& response) {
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
        FServer->Get(path, [this, path, chunks, complete](const httplib::Request&, httplib::Response& response) {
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
        FServer->Get(path, [this, path, status, body](const httplib::Request&, httplib::Response& response) {
            Count(path);
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [this] { return FGateOpen; });
            response.status = status;
            response.set_content(body, "application/octet-stream");
        });
    }
    // The path answers 200 with a chunked body of one byte every `interval`, without end until the
    // server stops or the client goes.
    void Drip(const std::string& path, std::chrono::milliseconds interval) {
        FServer->Get(path, [this, path, interval](const httplib::Request&, httplib::Response& response) {
            Count(path);
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this, interval](size_t, httplib::DataSink& sink) {
                                                      std::unique_lock lock(FMutex);
                                                      if (FChanged.wait_for(lock, interval, [this] { return FStopping; }))
                                                          return false;
                                                      lock.unlock();
                                                      return sink.write("x", 1);
                                                  });
        });
    }
    void OpenGate() {
        std::lock_guard lock(FMutex);
        FGateOpen = true;
        FChanged.notify_all();
    }

    // The target of every request so far (a path and query, or the whole address asked of a
    // proxy), oldest first.
    std::vector<std::string> Targets() const {
        std::lock_guard lock(FMutex);
        return FTargets;
    }
    // The values of the header line the last request for the target was sent with, in order.
    std::vector<std::string> HeaderValues(const std::string& target, const std::string& name) const {
        std::lock_guard lock(FMutex);
        std::vector<std::string> values;
        if (const auto it = FHeaders.find(target); it != FHeaders.end())
            for (auto [line, end] = it->second.equal_range(name); line != end; ++line)
                values.push_back(line->second);
        return values;
    }
    // This server as the proxy an environment names.
    std::string ProxyAddress() const { return "http://127.0.0.1:" + std::to_string(FPort); }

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

    std::unique_ptr<TTestCertificate> FCertificate;
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    int FPort = 0;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::map<std::string, int> FHits;
    std::vector<std::string> FTargets;
    std::map<std::string, httplib::Headers> FHeaders;
    bool FGateOpen = false;
    bool FStopping = false;
};

} // namespace testsupport
