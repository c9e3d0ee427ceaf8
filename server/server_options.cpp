/*
 * Turns the program's arguments into one settings object and fetches the secret shared with the
 * game. ParseServerOptions starts from the defaults, walks the arguments once, passes each number
 * through Number for its range, and then derives the limits that depend on other options. It
 * stores only the path of the secret file; ReadSecretFile opens it later, so a bad file shows up
 * only then. Errors leave as std::invalid_argument for the command line and std::runtime_error for
 * the file.
 */
#include "server_options.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "score_check/score_check.h"
#include "submission.h"

const char* const ServerUsage = R"(Usage: drumtopple-scores --secret-file PATH [options]
       drumtopple-scores --db DATABASE --remove ID
The high-score table of Drumtopple: GET /savescore.php records a score address made by the game,
GET /index.php?page=hiscore&gid=151 shows the table (each player's best; &all=1 every entry; &offset=N
pages), GET /api/scores?gid=151&offset=N&limit=N&all=1 gives it as JSON.

  --secret-file PATH          the secret the game's score.ini holds as ScoreSecret, 10 to 64 lower-case
                              hexadecimal digits (the file may hold them alone or be a score.ini)
  --listen HOST:PORT          address to serve on (default 127.0.0.1:8151; port 0 picks a free one)
  --db sqlite:PATH            SQLite file, made at first start, readable by its owner only
                              (default sqlite:scores.db)
  --db postgresql://...       PostgreSQL connection address; many servers may share one database
  --threads N                 serving threads (default 8)
  --db-workers N              threads (and PostgreSQL connections) that talk to the database (default 8)
  --db-queue N                requests that may wait for a database worker (default 256; more get 503)
  --db-timeout SECONDS        the longest a request waits for the database, from its arrival (default 5);
                              a submission not committed by then is not stored, and the client is told so
  --submissions-per-minute N  per client address, IPv6 per /64 network (default 30; 0 = no limit)
  --timeout SECONDS           to receive or send a whole request (default 10)
  --behind-proxy              count clients by the last X-Forwarded-For entry (only behind a load balancer)
  --proxy-hops N              behind N balancers in a row: the entry N from the end (implies --behind-proxy)
  --remove ID                 remove the entry with that id (the JSON's "id") and end

Designs: POST /api/designs takes a won level's design as JSON ({"level", "player", "buildingTime", "design"})
and answers once the server has run it again itself: 200 with its cost, pieces and rank, or 422 with the
reason it was refused. GET /levels/N and /api/levels/N are the level's table of verified designs, cheapest
first; GET /designs/ID.solution is a verified design's text. With PostgreSQL every instance verifies the
designs any instance took.

  --levels DIR                the game's level files designs are run on (default: the installed game's,
                              ../share/games/drumtopple/levels from this program, or a build's
                              ../game/shipped/levels); without them designs are not taken
  --verify-workers N          designs this instance runs at once, each in a process of its own (default:
                              the processor's cores; 0: it takes designs and leaves running them to the
                              other instances sharing its PostgreSQL database)
  --verify-queue N            designs that may wait for a verifier, in all instances together (default 64;
                              more get 503)
  --verify-wait SECONDS       the longest a request waits for its design's verdict (default 60); past it the
                              client is told to send the design again, which then finds the verdict
  --verify-cpu SECONDS        processor time one design's run may take (default 30; the heaviest design the
                              levels allow takes about 3 s); a design that needs more is refused
  --verify-memory MB          memory one design's run may take (default 512)
  --designs-per-address N     new designs one client address may send in 10 minutes (default 12, one
                              player's eleven levels and one more; 0 = no limit); at most 2 of them wait at
                              once, and the verifiers take waiting designs in turn across addresses

Players: the game sends a random player key of its own with every design and total. A name belongs to the
first key that used it (only its hash is kept); another key gets 409. POST /api/players with {"player",
"playerKey"} claims a name in advance. GET / and /cost (JSON: /api/cost) are the cost table: the players with a
verified design of every level, by the sum of their cheapest verified designs.
)";

namespace {

// The upper bound goes to CanonicalDecimal and the lower one is tested here; either failure gives
// the same message with both bounds. For example "--threads 0" with the range 1 to 256 raises
// "--threads takes a whole number from 1 to 256".
int Number(const std::string& option, const std::string& text, int min, int max) {
  const auto value = CanonicalDecimal(text, max);
  if (!value || *value < min)
    throw std::invalid_argument(option + " takes a whole number from " + std::to_string(min) + " to " +
                                std::to_string(max));
  return static_cast<int>(*value);
}

// Blank text is answered early, since substr would throw on a start of npos. For " ab\n" the first
// kept character is at 1 and the last at 2, so the length is 2 - 1 + 1 = 2.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The game's secret has 10 digits; a host may choose a longer one for a game built with it.
bool IsSecret(const std::string& text) {
  // The length is tested on the text as given, so callers trim it first. Upper-case digits are
  // refused, not converted.
  if (text.size() < 10 || text.size() > 64) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// Options are read left to right and a repeated one overwrites the earlier value. The wall-clock
// limit and the reserved files are computed after the loop, so they follow --verify-cpu and
// --db-workers wherever those stand: 30 processor seconds give 4 * 30 + 30 = 150 seconds of wall
// time.
ServerOptions ParseServerOptions(const std::vector<std::string>& args) {
  ServerOptions options;
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the number of cores is unknown. That must not be passed
  // on, because 0 workers means that this instance verifies nothing.
  options.Verifiers.Workers = cores == 0 ? 2 : static_cast<int>(cores);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Help returns at once, before the check for a secret file, so it works with no other option.
    // A wrong argument in front of it still throws first.
    if (option == "--help" || option == "-h") {
      options.Help = true;
      return options;
    }
    // An option without a value has to be handled above the lines that take the next argument, or
    // it would swallow the option after it.
    if (option == "--behind-proxy") {
      options.Http.BehindProxy = true;
      continue;
    }
    // The increment of i below consumes the value, whatever it looks like, so the loop goes on
    // with the next option.
    if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value (see --help)");
    const std::string& value = args[++i];
    if (option == "--listen") {
      // The last colon is the separator because an IPv6 address has colons of its own:
      // "[::1]:8151" splits into "[::1]" and "8151".
      const auto colon = value.rfind(':');
      if (colon == std::string::npos) throw std::invalid_argument("--listen takes HOST:PORT");
      std::string host = value.substr(0, colon);
      // The brackets only set the address apart from the port, so "[::1]" is stored as "::1".
      if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
      // Tested after the brackets are gone, so both ":8151" and "[]:8151" are refused.
      if (host.empty()) throw std::invalid_argument("--listen takes HOST:PORT");
      options.Http.Host = host;
      // The range ends at 65535 so that the number fits the 16-bit port.
      options.Http.Port = static_cast<uint16_t>(Number("--listen's port", value.substr(colon + 1), 0, 65535));
    } else if (option == "--db") {
      options.Database = value;
    } else if (option == "--secret-file") {
      options.SecretFile = value;
    } else if (option == "--threads") {
      options.Http.Threads = Number(option, value, 1, 256);
    } else if (option == "--submissions-per-minute") {
      options.Service.SubmissionsPerMinute = Number(option, value, 0, 1000000);
    } else if (option == "--timeout") {
      options.Http.Limits.Timeout = std::chrono::seconds(Number(option, value, 1, 3600));
    } else if (option == "--db-timeout") {
      options.Service.DatabaseTimeout = std::chrono::seconds(Number(option, value, 1, 600));
    } else if (option == "--db-workers") {
      options.Service.DatabaseWorkers = Number(option, value, 1, 256);
    } else if (option == "--db-queue") {
      options.Service.DatabaseQueue = static_cast<size_t>(Number(option, value, 1, 1000000));
    } else if (option == "--proxy-hops") {
      options.Http.ProxyHops = Number(option, value, 1, 16);
      // A hop count has a meaning only when the forwarded header is used, so it switches that on
      // by itself.
      options.Http.BehindProxy = true;
    } else if (option == "--levels") {
      options.LevelsFolder = value;
    } else if (option == "--verify-workers") {
      options.Verifiers.Workers = Number(option, value, 0, 256);
    } else if (option == "--verify-queue") {
      options.Verifiers.Queue = Number(option, value, 1, 1000000);
    } else if (option == "--verify-cpu") {
      options.Verifiers.Limits.CpuSeconds = Number(option, value, 1, 3600);
    } else if (option == "--verify-memory") {
      options.Verifiers.Limits.MemoryMb = Number(option, value, 64, 65536);
    } else if (option == "--designs-per-address") {
      options.Service.DesignsPerAddress = Number(option, value, 0, 1000000);
    } else if (option == "--verify-wait") {
      options.Service.VerifyWait = std::chrono::seconds(Number(option, value, 1, 3600));
    } else if (option == "--remove") {
      // The range starts at 1 because a RemoveId of 0 means that nothing is to be removed.
      options.RemoveId = Number(option, value, 1, 2147483647);
    } else {
      throw std::invalid_argument("unknown option " + option + " (see --help)");
    }
  }
  // A busy machine stretches a run's wall-clock time well beyond its processor time.
  options.Verifiers.Limits.Wall = std::chrono::seconds(4 * options.Verifiers.Limits.CpuSeconds + 30);
  // Sessions and database files beside the connections.
  options.Http.Limits.ReservedFiles = 32 + 4 * static_cast<size_t>(options.Service.DatabaseWorkers);
  // Removing an entry checks no score, so that is the one run besides --help that may do without
  // the secret.
  if (options.SecretFile.empty() && options.RemoveId == 0)
    throw std::invalid_argument(
        "--secret-file is needed: the game's check values cannot be tested without it");
  return options;
}

std::string ReadSecretFile(const std::string& path) {
  // Binary mode keeps the bytes as they are; a carriage return at the end is taken off by Trimmed.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the secret file \"" + path + "\"");
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  // The bare form is tried first. A score.ini cannot pass for it, since the "=" of its setting
  // line is not a hexadecimal digit, and so it goes on to the lookup by name.
  if (IsSecret(Trimmed(text))) return Trimmed(text);
  // A score.ini, read as the game reads it.
  if (const std::string secret = ScoreSettingValue(text, "ScoreSecret"); IsSecret(secret)) return secret;
  // An empty file ends here too: it trims to nothing, which is below the 10 digits needed.
  throw std::runtime_error(
      "the secret file \"" + path +
      "\" holds neither 10 to 64 lower-case hexadecimal digits nor a ScoreSecret= line with them");
}
