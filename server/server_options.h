#pragma once
// The score server's command line and its secret file.
#include <string>
#include <vector>

#include "design_verifier.h"
#include "http_server.h"
#include "score_service.h"

struct ServerOptions {
  HttpSettings Http;
  ServiceSettings Service;
  std::string Database = "sqlite:scores.db";
  std::string SecretFile;
  // An entry to remove (--remove ID): the program removes it and ends, serving nothing.
  int64_t RemoveId = 0;
  // The levels sent designs are verified on; empty: the installed game's (found from the program's place).
  std::string LevelsFolder;
  VerifierSettings Verifiers;
  bool Help = false;
};

// Raises std::invalid_argument with a message for the user on a wrong or missing option.
ServerOptions ParseServerOptions(const std::vector<std::string>& args);

// The shared secret, 10 to 64 lower-case hexadecimal digits (the game's is 10): the file holds them alone, or
// is the game's score.ini with a ScoreSecret=... line. Raises std::runtime_error naming the file, never its
// content.
std::string ReadSecretFile(const std::string& path);

extern const char* const ServerUsage;
