// drumtopple-scores: the high-score table the game's score addresses go to.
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
  try {
    const std::string secret = ReadSecretFile(options.SecretFile);
    const auto store = OpenScoreStore(options.Database, options.Http.Threads);
    ScoreService service(*store, secret, options.SubmissionsPerMinute);
    HttpServer server(service, options.Http);
    // The database address may carry a password: name only its kind.
    const bool sqlite = options.Database.rfind("sqlite:", 0) == 0;
    std::fprintf(stderr, "drumtopple-scores: listening on http://%s:%u/ (database: %s)\n",
                 options.Http.Host.find(':') == std::string::npos ? options.Http.Host.c_str()
                                                                  : ("[" + options.Http.Host + "]").c_str(),
                 server.Port(), sqlite ? options.Database.c_str() : "PostgreSQL");
    server.Run();
    std::fprintf(stderr, "drumtopple-scores: stopped\n");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "drumtopple-scores: %s\n", error.what());
    return 1;
  }
}
