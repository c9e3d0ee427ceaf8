#pragma once
// The HTTP side of the score server, on Boost.Beast: a few threads serve every connection asynchronously,
// each request must arrive whole within the time limit and within the size limits, and every request gets
// one log line.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "score_service.h"

struct HttpLimits {
  size_t HeaderBytes = 8 * 1024;  // request line and all header lines together
  // Only a sent design has a body: its text (64 KiB at most) as a JSON string, escapes and all.
  size_t BodyBytes = 256 * 1024;
  std::chrono::seconds Timeout{
      10};                    // to receive a whole request (also the keep-alive idle time), and to send one
  size_t Connections = 2000;  // open at once; further ones get a 503 at once
  // Files the process needs beside its connections (database files and connections, the log, the event
  // loop's own): the connection limit stays this far below the process's file limit.
  size_t ReservedFiles = 64;
};

struct HttpSettings {
  std::string Host = "127.0.0.1";
  uint16_t Port = 8151;
  int Threads = 8;
  HttpLimits Limits;
  // Behind a load balancer every request comes from the balancer: take the client's address from
  // X-Forwarded-For instead, `ProxyHops` entries from its end (1: the one the nearest balancer added).
  bool BehindProxy = false;
  int ProxyHops = 1;
};

class HttpServer {
 public:
  // Binds at once: a taken port raises std::runtime_error. Raises the process's open-file limit to its
  // ceiling and keeps the connection limit below it.
  HttpServer(ScoreService& service, const HttpSettings& settings);
  ~HttpServer();
  // The bound port (useful with port 0).
  uint16_t Port() const;
  // Connections served at once, after the file limit.
  size_t ConnectionLimit() const;
  // Serves until Stop() or SIGINT/SIGTERM.
  void Run();
  void Stop();

  struct State;

 private:
  std::unique_ptr<State> state_;
};
