#include "http_server.h"

#include <atomic>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "query.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::mutex logLock;

// One line per request: time, client, method, path (never the query: it holds the check value), status,
// bytes sent, milliseconds, and a note on refusals.
void LogRequest(const std::string& client, const std::string& method, const std::string& target, int status,
                size_t bytes, double milliseconds, const std::string& note) {
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &parts);
  std::string path = PathOf(target);
  for (char& c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"') c = '?';
  if (path.size() > 200) path.resize(200);
  char line[640];
  std::snprintf(line, sizeof line, "%s %s %s %s %d %zu %.2fms%s%s%s\n", when, client.c_str(), method.c_str(),
                path.c_str(), status, bytes, milliseconds, note.empty() ? "" : " \"", note.c_str(),
                note.empty() ? "" : "\"");
  std::lock_guard<std::mutex> guard(logLock);
  std::fputs(line, stderr);
}

std::string LastForwardedFor(const std::string& header) {
  std::string last = header.substr(header.rfind(',') == std::string::npos ? 0 : header.rfind(',') + 1);
  const auto first = last.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  last = last.substr(first, last.find_last_not_of(" \t") - first + 1);
  return last.size() <= 64 ? last : "";
}

}  // namespace

struct HttpServer::State {
  ScoreService& Service;
  HttpSettings Settings;
  // Before the io_context: sessions still queued in it count themselves out when it goes.
  std::atomic<size_t> Open{0};
  asio::io_context Io;
  tcp::acceptor Acceptor;
  asio::signal_set Signals;

  State(ScoreService& service, const HttpSettings& settings)
      : Service(service),
        Settings(settings),
        Io(settings.Threads),
        Acceptor(Io),
        Signals(Io, SIGINT, SIGTERM) {}
  void Accept();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, HttpServer::State& server) : stream_(std::move(socket)), server_(server) {
    beast::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    peer_ = ec ? "-" : remote.address().to_string();
  }
  ~Session() { --server_.Open; }
  void Start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(server_.Settings.Limits.HeaderBytes));
    parser_->body_limit(server_.Settings.Limits.BodyBytes);
    stream_.expires_after(server_.Settings.Limits.Timeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    started_ = std::chrono::steady_clock::now();
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
      // The client went away, or sent nothing whole in time: nothing to answer.
      return Close();
    }
    if (ec) {
      int status = 400;
      if (ec == http::error::header_limit) status = 431;
      if (ec == http::error::body_limit) status = 413;
      ServiceReply reply;
      reply.Status = status;
      reply.ContentType = "text/plain; charset=utf-8";
      reply.Body = status == 431   ? "Request headers too large\n"
                   : status == 413 ? "Request too large\n"
                                   : "Bad request\n";
      reply.Note = ec.message();
      return Send(std::move(reply), "-", "-", false);
    }
    const auto& request = parser_->get();
    std::string client = peer_;
    if (server_.Settings.BehindProxy) {
      const auto forwarded = request.find("X-Forwarded-For");
      if (forwarded != request.end()) {
        const std::string address = LastForwardedFor(std::string(forwarded->value()));
        if (!address.empty()) client = address;
      }
    }
    const std::string method(request.method_string()), target(request.target());
    ServiceReply reply = server_.Service.Handle(method, target, client);
    Send(std::move(reply), method, target, request.keep_alive(), client);
  }

  void Send(ServiceReply reply, const std::string& method, const std::string& target, bool keepAlive,
            const std::string& client = "") {
    auto response =
        std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.Status), 11);
    response->set(http::field::server, "drumtopple-scores");
    response->set(http::field::content_type, reply.ContentType);
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response->set("Referrer-Policy", "no-referrer");
    for (const auto& [name, value] : reply.Headers) response->set(name, value);
    response->body() = std::move(reply.Body);
    response->keep_alive(keepAlive);
    response->prepare_payload();
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
    LogRequest(client.empty() ? peer_ : client, method, target, reply.Status, response->body().size(),
               milliseconds, reply.Note);
    stream_.expires_after(server_.Settings.Limits.Timeout);
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response, keepAlive](beast::error_code ec, size_t) {
                        if (ec || !keepAlive) return self->Close();
                        self->Read();
                      });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  HttpServer::State& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

void HttpServer::State::Accept() {
  Acceptor.async_accept(asio::make_strand(Io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      if (++Open > Settings.Limits.Connections) {
        --Open;
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        std::make_shared<Session>(std::move(socket), *this)->Start();
      }
    }
    Accept();
  });
}

HttpServer::HttpServer(ScoreService& service, const HttpSettings& settings)
    : state_(std::make_unique<State>(service, settings)) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(settings.Host, ec);
  if (ec) throw std::runtime_error("--listen: \"" + settings.Host + "\" is not an IP address");
  const tcp::endpoint endpoint(address, settings.Port);
  auto& acceptor = state_->Acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + settings.Host + ":" + std::to_string(settings.Port) +
                             ": " + ec.message());
}

HttpServer::~HttpServer() = default;

uint16_t HttpServer::Port() const {
  return state_->Acceptor.local_endpoint().port();
}

void HttpServer::Run() {
  state_->Signals.async_wait([this](beast::error_code ec, int) {
    if (!ec) Stop();
  });
  state_->Accept();
  std::vector<std::thread> threads;
  for (int i = 1; i < state_->Settings.Threads; ++i) threads.emplace_back([this] { state_->Io.run(); });
  state_->Io.run();
  for (auto& thread : threads) thread.join();
}

void HttpServer::Stop() {
  asio::post(state_->Io, [this] {
    beast::error_code ec;
    state_->Acceptor.close(ec);
    state_->Signals.cancel(ec);
    state_->Io.stop();
  });
}
