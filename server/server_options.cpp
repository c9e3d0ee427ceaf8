#include "server_options.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "submission.h"

const char* const ServerUsage = R"(Usage: drumtopple-scores --secret-file PATH [options]
The high-score table of Drumtopple: GET /savescore.php records a score address made by the game,
GET /index.php?page=hiscore&gid=151 shows the table, GET /api/scores?gid=151&limit=N gives it as JSON.

  --secret-file PATH          the 10 hexadecimal digits the game's score.ini holds as ScoreSecret (the file
                              may hold them alone or be a score.ini)
  --listen HOST:PORT          address to serve on (default 127.0.0.1:8151; port 0 picks a free one)
  --db sqlite:PATH            SQLite file, made at first start (default sqlite:scores.db)
  --db postgresql://...       PostgreSQL connection address; many servers may share one database
  --threads N                 serving threads (default 8)
  --submissions-per-minute N  per client address (default 30; 0 = no limit)
  --timeout SECONDS           to receive or send a whole request (default 10)
  --behind-proxy              count clients by the last X-Forwarded-For entry (only behind a load balancer)
)";

namespace {

int Number(const std::string& option, const std::string& text, int min, int max) {
  const auto value = CanonicalDecimal(text, max);
  if (!value || *value < min)
    throw std::invalid_argument(option + " takes a whole number from " + std::to_string(min) + " to " +
                                std::to_string(max));
  return static_cast<int>(*value);
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsSecret(const std::string& text) {
  if (text.size() != 10) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

ServerOptions ParseServerOptions(const std::vector<std::string>& args) {
  ServerOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--help" || option == "-h") {
      options.Help = true;
      return options;
    }
    if (option == "--behind-proxy") {
      options.Http.BehindProxy = true;
      continue;
    }
    if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value (see --help)");
    const std::string& value = args[++i];
    if (option == "--listen") {
      const auto colon = value.rfind(':');
      if (colon == std::string::npos) throw std::invalid_argument("--listen takes HOST:PORT");
      std::string host = value.substr(0, colon);
      if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
      if (host.empty()) throw std::invalid_argument("--listen takes HOST:PORT");
      options.Http.Host = host;
      options.Http.Port = static_cast<uint16_t>(Number("--listen's port", value.substr(colon + 1), 0, 65535));
    } else if (option == "--db") {
      options.Database = value;
    } else if (option == "--secret-file") {
      options.SecretFile = value;
    } else if (option == "--threads") {
      options.Http.Threads = Number(option, value, 1, 256);
    } else if (option == "--submissions-per-minute") {
      options.SubmissionsPerMinute = Number(option, value, 0, 1000000);
    } else if (option == "--timeout") {
      options.Http.Limits.Timeout = std::chrono::seconds(Number(option, value, 1, 3600));
    } else {
      throw std::invalid_argument("unknown option " + option + " (see --help)");
    }
  }
  if (options.SecretFile.empty())
    throw std::invalid_argument(
        "--secret-file is needed: the game's check values cannot be tested without it");
  return options;
}

std::string ReadSecretFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the secret file \"" + path + "\"");
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  if (IsSecret(Trimmed(text))) return Trimmed(text);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trimmed(line);
    if (line.rfind("ScoreSecret=", 0) == 0 && IsSecret(Trimmed(line.substr(12))))
      return Trimmed(line.substr(12));
  }
  throw std::runtime_error(
      "the secret file \"" + path +
      "\" holds neither 10 lower-case hexadecimal digits nor a ScoreSecret= line with them");
}
