#pragma once
// Where a frame's time goes, for the render benchmark: while on, each Mark() waits for the driver to finish
// what was drawn so far and adds the processor time of the whole process (the software renderer's threads
// included) since the previous mark to the named pass. Waiting adds some time of its own, so only the shares
// count. Off (the default), a mark costs one test.
#include <map>
#include <string>

class PassTiming {
 public:
  void SetOn(bool on);
  bool On() const { return on_; }
  void Mark(const std::string& pass);
  // Processor milliseconds per pass, summed since the last Reset, and the frames they cover.
  const std::map<std::string, double>& Totals() const { return totals_; }
  void Reset() { totals_.clear(); }

 private:
  bool on_ = false;
  double last_ = 0;
  std::map<std::string, double> totals_;
};
