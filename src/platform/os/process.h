#pragma once
// Starting other programs without a shell: the arguments go to the program one by one, so an address or a
// file name is never read as a command line.
#include <optional>
#include <string>
#include <vector>

namespace os {

// Starts argv[0] (looked up on PATH) with the arguments and does not wait for it. The child is reaped in the
// background. Returns false when it could not be started.
bool StartProgram(const std::vector<std::string>& argv);

// Runs argv[0] (looked up on PATH) to its end and returns what it wrote to its standard output, or nothing
// when it could not be started or did not exit with status 0.
std::optional<std::string> RunProgramOutput(const std::vector<std::string>& argv);

}  // namespace os
