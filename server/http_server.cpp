/*
 * Accepts TCP connections, reads HTTP requests from them, hands each whole request to the score
 * service and writes back its reply. One accept chain re-arms itself and starts a session per
 * connection; the session then goes from reading to handling to sending and round again, until an
 * error or a reply that ends the connection. All threads run the same io_context, so a session's
 * work goes through its own strand, while the connection count is atomic and the log has a lock.
 * The constructor binds and listens, Run starts accepting, and Stop ends the loop that Run waits
 * on.
 */
#include "http_server.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/range/iterator_range.hpp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "client_address.h"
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
  // Control characters would break the one-line format and quotes would imitate the quoted note;
  // bytes from 0x80 up pass as they are.
  for (char& c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"') c = '?';
  if (path.size() > 200) path.resize(200);
  // A note may quote the database's message, which can run over lines.
  std::string said = note;
  for (char& c : said)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"') c = ' ';
  if (said.size() > 300) said.resize(300);
  char line[1024];
  std::snprintf(line, sizeof line, "%s %s %s %s %d %zu %.2fms%s%s%s\n", when, client.c_str(), method.c_str(),
                path.c_str(), status, bytes, milliseconds, said.empty() ? "" : " \"", said.c_str(),
                said.empty() ? "" : "\"");
  std::lock_guard<std::mutex> guard(logLock);
  std::fputs(line, stderr);
}

void LogServer(const std::string& message) {
  std::lock_guard<std::mutex> guard(logLock);
  std::fprintf(stderr, "drumtopple-scores: %s\n", message.c_str());
}

// What a client gets when every connection the server may hold is taken: no request is read.
const char* const Busy =
    "HTTP/1.1 503 Service Unavailable\r\nServer: drumtopple-scores\r\nRetry-After: 5\r\n"
    "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 37\r\nConnection: close\r\n\r\n"
    "Too many connections; try again soon\n";

}  // namespace

struct HttpServer::State {
  ScoreService& Service;
  // A copy, as the constructor of HttpServer may lower the connection limit in it.
  HttpSettings Settings;
  // Before the io_context: sessions still queued in it count themselves out when it goes.
  std::atomic<size_t> Open{0};
  asio::io_context Io;
  tcp::acceptor Acceptor;
  asio::signal_set Signals;
  // Out of file descriptors: accepting waits this long before it tries again, and says so once.
  asio::steady_timer Backoff;
  std::chrono::milliseconds BackoffDelay{0};
  bool AtLimitLogged = false;

  State(ScoreService& service, const HttpSettings& settings)
      : Service(service),
        Settings(settings),
        Io(settings.Threads),
        Acceptor(Io),
        Signals(Io, SIGINT, SIGTERM),
        Backoff(Io) {}
  void Accept();
};

namespace {

// One connection, owned by the callbacks of its pending operations: each captures a shared
// pointer, and when Close leaves none pending the last pointer goes and the destructor gives the
// place back.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // Accept has already counted this connection in Open. Asking for the peer fails if the client is
  // gone by now, and the log then shows a dash.
  Session(tcp::socket&& socket, HttpServer::State& server) : stream_(std::move(socket)), server_(server) {
    beast::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    peer_ = ec ? "-" : remote.address().to_string();
  }
  ~Session() { --server_.Open; }
  // Apart from the constructor because shared_from_this needs an owning shared_ptr to exist first.
  void Start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

 private:
  void Read() {
    // A parser takes a single message, so each request gets a new one, while buffer_ stays: it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(server_.Settings.Limits.HeaderBytes));
    parser_->body_limit(server_.Settings.Limits.BodyBytes);
    // One deadline for the whole message, not renewed by partial data, so a client sending byte by
    // byte is cut off too.
    stream_.expires_after(server_.Settings.Limits.Timeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    // Taken once the read has ended: the logged time covers handling, not a slow upload or
    // keep-alive idling.
    started_ = std::chrono::steady_clock::now();
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
      // The client went away, or sent nothing whole in time: nothing to answer.
      return Close();
    }
    if (ec) {
      // After a failed read the start of the next request cannot be found, so this reply goes out
      // with keep-alive off.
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
    ServiceRequest asked;
    asked.Client = peer_;
    if (server_.Settings.BehindProxy) {
      std::vector<std::string> lines;
      for (const auto& field : boost::make_iterator_range(request.equal_range("X-Forwarded-For")))
        lines.emplace_back(field.value());
      // No well-formed entry where the balancer puts it: the balancer's own address is all that is known.
      if (const auto forwarded = ForwardedClient(lines, server_.Settings.ProxyHops))
        asked.Client = *forwarded;
    }
    asked.Method = std::string(request.method_string());
    asked.Target = std::string(request.target());
    asked.Body = request.body();
    if (const auto type = request.find(http::field::content_type); type != request.end())
      asked.ContentType = std::string(type->value());
    if (const auto origin = request.find(http::field::origin); origin != request.end())
      asked.Origin = std::string(origin->value());
    if (const auto host = request.find(http::field::host); host != request.end())
      asked.Host = std::string(host->value());
    if (const auto tag = request.find(http::field::if_none_match); tag != request.end())
      asked.IfNoneMatch = std::string(tag->value());
    asked.Received = started_;
    const bool keepAlive = request.keep_alive();
    // The callback keeps the session alive until the service answers, and carries copies of what
    // the log needs. No read is pending meanwhile, so a client that leaves is noticed only when
    // the reply is written.
    server_.Service.Handle(asked, [self = shared_from_this(), method = asked.Method, target = asked.Target,
                                   client = asked.Client, keepAlive](ServiceReply reply) {
      // The answer may come from a database thread: the connection is served on its own strand.
      asio::post(self->stream_.get_executor(),
                 [self, reply = std::move(reply), method, target, client, keepAlive]() mutable {
                   self->Send(std::move(reply), method, target, keepAlive, client);
                 });
    });
  }

  void Send(ServiceReply reply, const std::string& method, const std::string& target, bool keepAlive,
            const std::string& client = "") {
    // async_write only refers to the message, so its callback shares ownership and keeps it until
    // the write ends.
    auto response =
        std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.Status), 11);
    response->set(http::field::server, "drumtopple-scores");
    response->set(http::field::content_type, reply.ContentType);
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response->set("Referrer-Policy", "no-referrer");
    for (const auto& [name, value] : reply.Headers) response->set(name, value);
    // Taken before the body is moved away. A HEAD for a 120-byte page announces Content-Length
    // 120, keeps the body empty and is logged with 0 bytes; a 304 gets no length here.
    const size_t length = reply.Body.size();
    if (method == "HEAD" || reply.Status == 304) {
      // The same header as the GET, without the body.
      if (reply.Status != 304) response->content_length(length);
    } else {
      response->body() = std::move(reply.Body);
      response->prepare_payload();
    }
    response->keep_alive(keepAlive);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
    LogRequest(client.empty() ? peer_ : client, method, target, reply.Status, response->body().size(),
               milliseconds, reply.Note);
    stream_.expires_after(server_.Settings.Limits.Timeout);
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response, keepAlive](beast::error_code ec, size_t) {
                        // The next read starts only after this write, so requests sent back to
                        // back are answered one at a time and in order.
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

// Keeps a single accept or a single backoff wait outstanding, so its callbacks run one after
// another and BackoffDelay and AtLimitLogged need no lock.
void HttpServer::State::Accept() {
  Acceptor.async_accept(asio::make_strand(Io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec == asio::error::no_descriptors || ec == beast::errc::too_many_files_open_in_system ||
        ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
      // The connection stays in the listen queue; trying again at once would only spin. Wait, longer each
      // time while it lasts, and say so once.
      if (BackoffDelay.count() == 0)
        LogServer("cannot accept connections: " + ec.message() + "; waiting for connections to close");
      // Doubles from 10 ms up to the ceiling: 10, 20, 40 and so on to 640, then 1000, as 1280 is
      // over it. A successful accept sets it back to zero.
      BackoffDelay = std::min(std::chrono::milliseconds(1000),
                              std::max(std::chrono::milliseconds(10), BackoffDelay * 2));
      Backoff.expires_after(BackoffDelay);
      Backoff.async_wait([this](beast::error_code waited) {
        if (waited != asio::error::operation_aborted) Accept();
      });
      return;
    }
    if (!ec) {
      if (BackoffDelay.count() != 0) {
        BackoffDelay = std::chrono::milliseconds(0);
        LogServer("accepting connections again");
      }
      // Counted first, compared after: with a limit of 2000 the 2000th connection is served, while
      // the 2001st is taken off again here, as no Session exists to do it.
      if (++Open > Settings.Limits.Connections) {
        --Open;
        if (!AtLimitLogged) {
          AtLimitLogged = true;
          LogServer("all " + std::to_string(Settings.Limits.Connections) +
                    " connections are taken; new clients are told to come back");
        }
        // The socket is new: the short answer fits its send buffer at once.
        beast::error_code ignored;
        // Non-blocking, so that this send cannot hold up the accept chain.
        socket.non_blocking(true, ignored);
        socket.send(asio::buffer(Busy, std::strlen(Busy)), 0, ignored);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
      } else {
        // The message is armed again only below half the limit (999 open of 2000), so a count
        // swaying around the limit does not log it over and over.
        if (Open * 2 < Settings.Limits.Connections) AtLimitLogged = false;
        std::make_shared<Session>(std::move(socket), *this)->Start();
      }
    }
    Accept();
  });
}

HttpServer::HttpServer(ScoreService& service, const HttpSettings& settings)
    : state_(std::make_unique<State>(service, settings)) {
  // Every connection is a file: as many as the system lets this process have, and no more than that allows.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    // A process may raise its soft limit up to the hard one. The value is read again because the
    // raise can fail, and the sum below must use what is in force.
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      setrlimit(RLIMIT_NOFILE, &files);
      getrlimit(RLIMIT_NOFILE, &files);
    }
    auto& limits = state_->Settings.Limits;
    if (files.rlim_cur != RLIM_INFINITY) {
      // With 1024 files and 64 reserved, 960 connections fit; with 4096 there is room for 4032 and
      // the default 2000 stands. At 72 files or fewer the result is 8, which also keeps the
      // unsigned subtraction from wrapping.
      const size_t room =
          files.rlim_cur > limits.ReservedFiles + 8 ? files.rlim_cur - limits.ReservedFiles : 8;
      limits.Connections = std::min(limits.Connections, room);
    }
  }
  beast::error_code ec;
  const auto address = asio::ip::make_address(settings.Host, ec);
  if (ec) throw std::runtime_error("--listen: \"" + settings.Host + "\" is not an IP address");
  const tcp::endpoint endpoint(address, settings.Port);
  auto& acceptor = state_->Acceptor;
  acceptor.open(endpoint.protocol(), ec);
  // Lets a restarted server bind while old connections on the port still linger. Each step runs
  // only if those before it worked, so ec keeps the first failure for the message.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + settings.Host + ":" + std::to_string(settings.Port) +
                             ": " + ec.message());
}

// Defined here, where State is complete, as unique_ptr needs the whole type to delete it.
HttpServer::~HttpServer() = default;

uint16_t HttpServer::Port() const {
  return state_->Acceptor.local_endpoint().port();
}

size_t HttpServer::ConnectionLimit() const {
  return state_->Settings.Limits.Connections;
}

// The calling thread serves too: with 8 threads, 7 are started. All return once the io_context is
// stopped, and the started ones are joined before this returns.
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

// Only posts the work, so it can return before Run does. Stopping the io_context leaves unfinished
// reads, writes and queued answers unrun; the sessions they hold stay until State is destroyed.
void HttpServer::Stop() {
  asio::post(state_->Io, [this] {
    beast::error_code ec;
    state_->Acceptor.close(ec);
    state_->Signals.cancel(ec);
    state_->Backoff.cancel();
    state_->Io.stop();
  });
}
