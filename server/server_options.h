#pragma once
// The score server's command line and its secret file.
#include <string>
#include <vector>

#include "http_server.h"

struct ServerOptions {
  HttpSettings Http;
  std::string Database = "sqlite:scores.db";
  std::string SecretFile;
  int SubmissionsPerMinute = 30;
  bool Help = false;
};

// Raises std::invalid_argument with a message for the user on a wrong or missing option.
ServerOptions ParseServerOptions(const std::vector<std::string>& args);

// The 10 lower-case hexadecimal digits of the shared secret: the file holds them alone, or is the game's
// score.ini with a ScoreSecret=... line. Raises std::runtime_error naming the file, never its content.
std::string ReadSecretFile(const std::string& path);

extern const char* const ServerUsage;
