// drumtopple-scores: the high-score table the game's score addresses go to.
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "http_server.h"
#include "score_service.h"
#include "score_store.h"
#include "server_options.h"

int main(int argc, char** argv) {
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
    const auto store = OpenScoreStore(options.Database, options.Service.DatabaseWorkers);
    ScoreService service(*store, secret, options.Service);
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
    std::fprintf(stderr, "drumtopple-scores: stopped\n");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "drumtopple-scores: %s\n", error.what());
    return 1;
  }
}
