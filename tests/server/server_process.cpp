/*
 * Runs the score server as a child process and talks to it over plain sockets. The constructor
 * writes the secret file, spawns the server with its standard error going to a log, and polls that
 * log until it names the port, which the HTTP helpers then take as an argument. Log and Stop work
 * on the same log path and process id; the id is -1 whenever there is no child left to signal or
 * reap. HttpGet only builds a request for HttpRaw, which sends, reads and parses.
 */
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

// A constructor that throws gets no destructor call, so each failure after the spawn has to reap
// the child before it throws.
ServerProcess::ServerProcess(const fs::path& folder, const std::string& secret,
                             std::vector<std::string> extraArgs, const std::string& database, int fileLimit) {
  const fs::path secretFile = folder / "secret";
  // The temporary stream closes at the end of this statement, so the secret is on disk before the
  // server starts.
  std::ofstream(secretFile) << secret << "\n";
  log_ = folder / "server.log";
  std::vector<std::string> args = {DT_SCORE_SERVER,
                                   "--listen",
                                   "127.0.0.1:0",
                                   "--secret-file",
                                   secretFile.string(),
                                   "--db",
                                   database.empty() ? "sqlite:" + (folder / "scores.db").string() : database};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // The shell takes the server's path as $0 and the rest as "$@". Through exec the server keeps
  // the shell's process id, so pid_ and its signals still reach the server.
  if (fileLimit > 0)
    args.insert(args.begin(),
                {"/bin/sh", "-c", "ulimit -n " + std::to_string(fileLimit) + " && exec \"$0\" \"$@\""});
  std::vector<char*> argv;
  // These pointers lead into the strings of `args`, which must not change from here until the
  // spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + DT_SCORE_SERVER);
  const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
  // Sanitizer builds start slowly on a busy machine.
  for (int i = 0; i < 600; ++i) {
    std::smatch match;
    // A named copy, because `match` keeps iterators into it. The loop allows 600 waits of 50 ms,
    // 30 s in all.
    const std::string log = Log();
    if (std::regex_search(log, match, listening)) {
      port_ = static_cast<uint16_t>(std::stoi(match[1]));
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the score server ended at start: " + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Stop();
  throw std::runtime_error("the score server did not start: " + Log());
}

ServerProcess::~ServerProcess() {
  Stop();
}

std::string ServerProcess::Log() const {
  std::ifstream in(log_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Allows 10 s (200 waits of 50 ms) after SIGTERM, then kills. Without a running child it returns
// -1, so the destructor may follow an explicit call.
int ServerProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // 128 plus 9, the number of SIGKILL, in line with the return above.
  return 137;
}

// Throws only when no connection can be made; an incomplete or foreign answer comes back with
// Status 0.
HttpAnswer HttpRaw(uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout) {
  HttpAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("cannot connect to the score server");
  }
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the server has closed would end the test
    // program with SIGPIPE.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early on an oversized request
    sent += static_cast<size_t>(n);
  }
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    // Each wait gets only what is left of one shared deadline, so a server that trickles bytes
    // cannot stretch it.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  const auto headerEnd = received.find("\r\n\r\n");
  if (received.rfind("HTTP/1.1 ", 0) != 0 || headerEnd == std::string::npos) return answer;
  // The prefix "HTTP/1.1 " has nine characters; the three digits follow.
  answer.Status = std::stoi(received.substr(9, 3));
  size_t line = received.find("\r\n") + 2;
  while (line < headerEnd) {
    const size_t end = received.find("\r\n", line);
    const std::string header = received.substr(line, end - line);
    const auto colon = header.find(':');
    if (colon != std::string::npos) {
      std::string name = header.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // A header sent twice keeps its last value.
      answer.Headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
    }
    line = end + 2;
  }
  answer.Body = received.substr(headerEnd + 4);
  return answer;
}

// HttpRaw reads until the server closes, so without "Connection: close" a kept-open connection
// would last until the timeout. Each extra header must bring its own line end.
HttpAnswer HttpGet(uint16_t port, const std::string& target, const std::string& extraHeaders) {
  return HttpRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                           "Connection: close\r\n\r\n");
}

int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && rest >> field; ++i)
    if (i >= 12) ticks += std::stod(field);
  // The kernel counts in clock ticks: at 100 a second, 250 ticks are 2.5 s.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string TargetOf(const std::string& url) {
  const auto scheme = url.find("://");
  // Starts behind "://", so that the scheme's own slashes are not taken for the path. An address
  // without a path gives "/".
  const auto path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::string target;
  for (const char c : url.substr(path == std::string::npos ? url.size() : path))
    target += c == ' ' ? std::string("%20") : std::string(1, c);
  return target.empty() ? "/" : target;
}
