#pragma once
// The real drumtopple-scores executable, started on a free loopback port with a secret file and a database
// of the test's choice, and stopped (SIGTERM) when the object goes. Plus a plain-socket HTTP client, so the
// tests see exactly what went over the wire.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class ServerProcess {
 public:
  // `folder`: where the secret file and the log go (and the SQLite file, with the default database).
  // `fileLimit`: the process's open-file limit (soft and hard), when not 0.
  ServerProcess(const std::filesystem::path& folder, const std::string& secret,
                std::vector<std::string> extraArgs = {}, const std::string& database = "", int fileLimit = 0);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  uint16_t Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // What the server has written to its standard error so far.
  std::string Log() const;
  // Stops the server and returns its exit status.
  int Stop();
  pid_t Pid() const { return pid_; }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

struct HttpAnswer {
  int Status = 0;                              // 0: no answer (connection closed or timed out)
  std::map<std::string, std::string> Headers;  // names in lower case
  std::string Body;
};

// GET target (an absolute path with its query, as sent) over a fresh connection.
HttpAnswer HttpGet(uint16_t port, const std::string& target, const std::string& extraHeaders = "");
// Sends the bytes as they are, then reads until the server closes or `timeout` passes.
HttpAnswer HttpRaw(uint16_t port, const std::string& bytes,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Runs a program to its end; its exit status (128 + signal when killed).
int RunProgram(std::vector<std::string> args);
// Processor seconds the process has used so far (user and system).
double CpuSeconds(pid_t pid);
// An address as a browser sends it: the path and query of `url` with blanks as %20.
std::string TargetOf(const std::string& url);
