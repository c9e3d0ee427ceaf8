// Load on the score server over loopback: 32 keep-alive connections send score addresses as fast as the
// server answers, then ask for the table page, each phase bounded in count and time. Afterwards the store is
// read directly: every accepted submission must be in it, and nothing else.
//
//   dt_score_bench SERVER-EXECUTABLE DATABASE [connections submissions views seconds-per-phase]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "score_check/score_check.h"
#include "score_store.h"

// Spawns the score server as a child process on a loopback port the system picks, and learns that
// port from the child's log. Run is then called twice, first for submissions and then for table
// views. Its threads each own a Connection, draw request numbers from a shared counter and merge
// their timings into one Phase. The submission phase also marks which indices were answered with
// 200, and main rebuilds the expected rows from those marks and compares them with the store. The
// exit status is 0 only if both sides match and no request failed.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Shared by both sides: main writes it to the file the server is started with, and ScoreCheck
// signs each submission with it.
const std::string Secret = "0badc0ffee";

// One keep-alive HTTP/1.1 connection; reconnects when the server closes it.
class Connection {
 public:
  explicit Connection(uint16_t port) : port_(port) { Open(); }
  ~Connection() { close(fd_); }
  // The status of GET target, or 0 when no whole answer came.
  int Get(const std::string& target) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // A server may close an idle keep-alive connection, which shows up only on the next send or
    // receive. One retry on a new socket covers that. After a second failure the socket is
    // reopened as well, so the next call starts on a fresh connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
      // would end the whole benchmark.
      if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        const int status = ReadAnswer();
        if (status) return status;
      }
      close(fd_);
      Open();
    }
    return 0;
  }

 private:
  void Open() {
    // Bytes of a half-received answer belong to the old socket and would be parsed as the start of
    // the next one.
    buffer_.clear();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Sends small requests at once, so Nagle's algorithm adds no waiting to the measured latency.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to the score server");
  }
  bool Fill() {
    char chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  // Returns the status and removes exactly one answer from the buffer, or returns 0 when the
  // connection ends first. With the blank line found at offset 100 and a length of 50, it waits
  // for 154 bytes and erases those; anything after them stays for the next call.
  int ReadAnswer() {
    size_t headerEnd;
    while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill()) return 0;
    // The status follows "HTTP/1.1 ", which is nine characters long.
    const int status = std::atoi(buffer_.c_str() + 9);
    size_t length = 0;
    const auto at = buffer_.find("Content-Length: ");
    // A match beyond the header end would be page text, not a header. Without the header the body
    // counts as empty.
    if (at != std::string::npos && at < headerEnd)
      length = std::strtoul(buffer_.c_str() + at + 16, nullptr, 10);
    while (buffer_.size() < headerEnd + 4 + length)
      if (!Fill()) return 0;
    buffer_.erase(0, headerEnd + 4 + length);
    return status;
  }

  uint16_t port_;
  // Owned by this object and closed in the destructor, so a Connection is handed on by reference
  // and not copied.
  int fd_ = -1;
  std::string buffer_;
};

// Result of one Run. Requests counts failed calls too, so they are part of the rate and the
// percentiles.
struct Phase {
  double Seconds = 0;
  size_t Requests = 0, Failed = 0;
  std::vector<double> Latencies;  // milliseconds
  double PerSecond() const { return Requests / Seconds; }
  // Sorts the latencies in place, then picks by rank: with 5 values, p = 0.5 gives index 2, the
  // third smallest. The cap keeps p = 1 inside the vector.
  double Percentile(double p) {
    if (Latencies.empty()) return 0;
    std::sort(Latencies.begin(), Latencies.end());
    return Latencies[std::min(Latencies.size() - 1, static_cast<size_t>(p * Latencies.size()))];
  }
};

// Runs `work(index, connection)` on `connections` threads until `count` calls or `limit` passed.
template <class Work>
Phase Run(uint16_t port, int connections, size_t count, std::chrono::seconds limit, Work work) {
  Phase phase;
  std::atomic<size_t> next{0};
  std::mutex lock;
  // The clock starts before the threads do, so Seconds includes opening the connections.
  const auto start = Clock::now(), deadline = start + limit;
  std::vector<std::thread> threads;
  for (int t = 0; t < connections; ++t)
    threads.emplace_back([&] {
      Connection connection(port);
      std::vector<double> latencies;
      size_t failed = 0;
      // The counter gives each index to one thread only. The deadline is checked between calls, so
      // a call already under way finishes and the phase can run slightly over the limit.
      for (size_t i; (i = next++) < count && Clock::now() < deadline;) {
        const auto sent = Clock::now();
        if (!work(i, connection)) ++failed;
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      }
      // Threads collect into their own vectors and take the lock once at the end, which keeps
      // contention out of the timings.
      std::lock_guard<std::mutex> guard(lock);
      phase.Latencies.insert(phase.Latencies.end(), latencies.begin(), latencies.end());
      phase.Failed += failed;
    });
  for (auto& thread : threads) thread.join();
  phase.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  phase.Requests = phase.Latencies.size();
  return phase;
}

// Letters only: names may not hold digits.
std::string NameOf(size_t index) {
  // Base 26 with the lowest digit first: 0 gives "Bench a", 25 "Bench z", 26 "Bench ab". Different
  // indices give different names, which the final comparison relies on.
  std::string name = "Bench ";
  do {
    name.push_back(static_cast<char>('a' + index % 26));
    index /= 26;
  } while (index);
  return name;
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SERVER DATABASE [connections submissions views seconds]\n", argv[0]);
    return 2;
  }
  const std::string serverPath = argv[1], database = argv[2];
  const int connections = argc > 3 ? std::atoi(argv[3]) : 32;
  const size_t submissions = argc > 4 ? std::stoul(argv[4]) : 20000;
  const size_t views = argc > 5 ? std::stoul(argv[5]) : 60000;
  const std::chrono::seconds limit(argc > 6 ? std::atoi(argv[6]) : 20);

  const auto folder = std::filesystem::temp_directory_path() / ("dt_score_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "secret") << Secret << "\n";
  const auto log = folder / "server.log";
  std::vector<std::string> args = {serverPath,
                                   "--listen",
                                   "127.0.0.1:0",
                                   "--secret-file",
                                   (folder / "secret").string(),
                                   "--db",
                                   database,
                                   "--submissions-per-minute",
                                   "0"};
  // Holds pointers into the strings of args, so args must stay unchanged until the spawn.
  std::vector<char*> argvServer;
  for (auto& arg : args) argvServer.push_back(arg.data());
  argvServer.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard error to the log, where the loop below looks for the port.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawn(&pid, argvServer[0], &actions, nullptr, argvServer.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", serverPath.c_str());
    return 1;
  }
  uint16_t port = 0;
  // The closing slash makes sure a half-written line cannot yield a truncated port number.
  const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
  // Up to 400 tries 50 ms apart, about 20 seconds, rereading the whole log each time.
  for (int i = 0; i < 400 && !port; ++i) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch match;
    if (std::regex_search(text, match, listening))
      port = static_cast<uint16_t>(std::stoi(match[1]));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Stays 1 unless both phases and the comparison complete, so a timeout or an exception counts as
  // failure.
  int result = 1;
  if (!port) {
    std::fprintf(stderr, "the server did not start\n");
  } else
    try {
      const double loadBefore = LoadAverage();
      // Distinct names, scores spread over a realistic range, so ranks are computed over a growing table.
      std::vector<int32_t> scores(submissions);
      // The fixed seed repeats the same scores on each run.
      std::mt19937 random(151);
      for (auto& score : scores) score = std::uniform_int_distribution<int32_t>(30000, 2000000)(random);
      // Threads write neighbouring elements at the same time; that is allowed for char, while
      // vector<bool> packs several flags into one byte.
      std::vector<char> accepted(submissions, 0);
      Phase submit = Run(port, connections, submissions, limit, [&](size_t i, Connection& connection) {
        const std::string player = NameOf(i), score = std::to_string(scores[i]),
                          rand = std::to_string(i % 1000000);
        std::string target = "/savescore.php?gid=151&player=" + player + "&score=" + score +
                             "&email=bench@example.org&rand=" + rand +
                             "&check=" + ScoreCheck(player, scores[i], Secret, rand);
        // Escapes the space in the name only after ScoreCheck has been computed over the plain
        // one.
        target = std::regex_replace(target, std::regex(" "), "%20");
        const bool ok = connection.Get(target) == 200;
        accepted[i] = ok;
        return ok;
      });
      Phase view = Run(port, connections, views, limit, [&](size_t, Connection& connection) {
        return connection.Get("/index.php?page=hiscore&gid=151") == 200;
      });
      const double loadAfter = LoadAverage();

      // Indices the deadline cut off were never accepted, so they are not expected either.
      std::set<std::pair<std::string, int32_t>> expected, stored;
      for (size_t i = 0; i < submissions; ++i)
        if (accepted[i]) expected.emplace(NameOf(i), scores[i]);
      size_t rows = 0;
      for (const auto& row : OpenScoreStore(database, 1)->Best(151, 100000000)) {
        stored.emplace(row.Player, row.Score);
        ++rows;
      }
      // The sets hide duplicates, so the row count is compared too: one submission stored twice
      // leaves equal sets but one row too many.
      const bool exact = stored == expected && rows == expected.size();
      std::printf("database %s, %d connections, load average %.2f before, %.2f after\n",
                  database.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL", connections, loadBefore,
                  loadAfter);
      std::printf("submissions: %zu in %.2f s = %.0f/s, p50 %.2f ms, p99 %.2f ms, %zu failed\n",
                  submit.Requests, submit.Seconds, submit.PerSecond(), submit.Percentile(0.5),
                  submit.Percentile(0.99), submit.Failed);
      std::printf("table views: %zu in %.2f s = %.0f/s, p50 %.2f ms, p99 %.2f ms, %zu failed\n",
                  view.Requests, view.Seconds, view.PerSecond(), view.Percentile(0.5), view.Percentile(0.99),
                  view.Failed);
      std::printf("stored afterwards: %zu rows for %zu accepted submissions: %s\n", rows, expected.size(),
                  exact ? "every accepted one and nothing else" : "MISMATCH");
      result = exact && submit.Failed == 0 && view.Failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
    }
  kill(pid, SIGTERM);
  // Waits for the server to exit before its log and secret file are deleted, and leaves no zombie
  // process.
  waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(folder);
  return result;
}
