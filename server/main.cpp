// drumtopple-scores: the high-score table the game's score addresses go to.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "design_verifier.h"
#include "http_server.h"
#include "score_service.h"
#include "score_store.h"
#include "server_options.h"

namespace {

std::string ProgramPath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

// The installed game's levels, or a build's, found from this program's place.
std::string DefaultLevelsFolder(const std::string& program) {
  if (program.empty()) return "";
  const std::filesystem::path here = std::filesystem::path(program).parent_path();
  for (const auto& candidate : {here / ".." / "share" / "games" / "drumtopple" / "levels",
                                here / ".." / "game" / "shipped" / "levels"}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate / "level01.lvl", error))
      return candidate.lexically_normal().string();
  }
  return "";
}

// Every level a design may name is there and loads: checked once at start rather than on every design.
std::string MissingLevel(const std::string& folder) {
  for (int level = 1; level <= VerifiedLevelsNeeded; ++level) {
    const std::string file = LevelFileOf(folder, level);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return file;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // A verifier child: one design, then out.
  if (argc >= 2 && std::string(argv[1]) == "--verify-design")
    return VerifyDesignChild(std::vector<std::string>(argv + 2, argv + argc));
  // A verifier child that ended before reading its design must not end the server.
  signal(SIGPIPE, SIG_IGN);
  ServerOptions options;
  try {
    options = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "drumtopple-scores: %s\n", error.what());
    return 2;
  }
  if (options.Help) {
    std::fputs(ServerUsage, stdout);
    return 0;
  }
  // Whatever the server creates (the database and its companions) holds e-mail addresses: its owner's only.
  umask(077);
  try {
    if (options.RemoveId != 0) {
      const auto store = OpenScoreStore(options.Database, 1);
      const bool removed = store->Remove(options.RemoveId);
      std::fprintf(stderr, "drumtopple-scores: %s entry %lld\n", removed ? "removed" : "there is no",
                   static_cast<long long>(options.RemoveId));
      return removed ? 0 : 1;
    }
    const std::string secret = ReadSecretFile(options.SecretFile);
    const auto store =
        OpenScoreStore(options.Database, options.Service.DatabaseWorkers + options.Verifiers.Workers + 1);
    options.Verifiers.Program = ProgramPath();
    options.Verifiers.LevelsFolder =
        options.LevelsFolder.empty() ? DefaultLevelsFolder(options.Verifiers.Program) : options.LevelsFolder;
    std::unique_ptr<DesignVerifiers> verifiers;
    if (options.Verifiers.LevelsFolder.empty()) {
      std::fprintf(stderr, "drumtopple-scores: no level files found (--levels DIR): designs are not taken\n");
    } else if (const std::string missing = MissingLevel(options.Verifiers.LevelsFolder); !missing.empty()) {
      std::fprintf(stderr, "drumtopple-scores: %s is missing: designs are not taken\n", missing.c_str());
    } else {
      verifiers = std::make_unique<DesignVerifiers>(*store, options.Verifiers);
      std::fprintf(stderr, "drumtopple-scores: verifying designs on %s (%d at once)\n",
                   options.Verifiers.LevelsFolder.c_str(), options.Verifiers.Workers);
    }
    ScoreService service(*store, secret, options.Service, verifiers.get());
    HttpServer server(service, options.Http);
    // The database address may carry a password: name only its kind.
    const bool sqlite = options.Database.rfind("sqlite:", 0) == 0;
    std::fprintf(stderr,
                 "drumtopple-scores: listening on http://%s:%u/ (database: %s; %zu connections at once)\n",
                 options.Http.Host.find(':') == std::string::npos ? options.Http.Host.c_str()
                                                                  : ("[" + options.Http.Host + "]").c_str(),
                 server.Port(), sqlite ? options.Database.c_str() : "PostgreSQL", server.ConnectionLimit());
    server.Run();
    // Database work still in hand ends before the connections it answers go.
    service.Stop();
    if (verifiers) verifiers->Stop();
    std::fprintf(stderr, "drumtopple-scores: stopped\n");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "drumtopple-scores: %s\n", error.what());
    return 1;
  }
}
