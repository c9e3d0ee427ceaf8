#pragma once
// Failures of input/output and of text conversion. Game rules never throw; these end the operation in
// progress and reach the window layer's default error report.
#include <stdexcept>
#include <string>

struct EInOutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct EConvertError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
