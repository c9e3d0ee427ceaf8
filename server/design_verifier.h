#pragma once
// Verifying a design: the server runs it again on its own copy of the level, through the game's own core (the
// placement rules and the fixed step), and decides for itself whether it wins and what it costs. Each design
// runs in a child process of its own: the physics engine keeps process-wide state (its random generator, its
// message table) and ends the process on numbers it cannot take, so a run shares nothing with another and a
// design that upsets the engine costs only its own verdict.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "score_store.h"

// The least time one drag of a beam takes a hand: a building time below this per beam is not believed. A drag
// is a press on a point, a move to another and a release; half a second is quicker than anyone builds.
inline constexpr double MinSecondsPerBeam = 0.5;
// The most beams a design may have: more than any level's stock allows.
inline constexpr size_t MaxDesignBeams = 1000;
// The longest design text taken (a thousand beam lines and a header).
inline constexpr size_t MaxDesignBytes = 64 * 1024;

// What the verifying child answers: a verdict, or no verdict (the run could not be made: the design is not
// at fault and may be verified again).
struct VerifierAnswer {
  bool Answered = false;
  DesignVerdict Verdict;
  std::string Failure;  // not answered: why, for the log
};

// The whole check of one design, in the calling process: the level's number, the text's header (its level and
// the level version it was built on), the lines, the building time against the beams' least, the run.
// `levelFile` is the server's copy of level `level`.
DesignVerdict VerifyDesign(const std::string& levelFile, int level, const std::string& design,
                           double buildingTime);

// The child's side: reads the design from stdin, verifies it and writes the verdict to stdout.
// `args` are those after the program's own --verify-design. Before anything else the child puts its own
// limits on itself: it ends with its parent, processor seconds and memory are bounded. Returns the exit
// status.
int VerifyDesignChild(const std::vector<std::string>& args);

// What one child may use.
struct ChildLimits {
  // Wall-clock time: a child still running then is killed. Unless it used its processor time, that says only
  // that the machine was busy: the design was not judged.
  std::chrono::milliseconds Wall{120000};
  int CpuSeconds = 30;  // processor time: the heaviest design the levels allow takes about 3 s
  int MemoryMb = 512;   // address space beyond what the child held when it started verifying
};

// The parent's side: runs `program --verify-design LEVELFILE LEVEL TIME PARENT CPU MEMORY` with the design on
// its stdin and reads its verdict. The child gets its pipes and nothing else of the server: no other
// descriptor (the listening socket, clients' connections, the database), no environment.
VerifierAnswer VerifyInChild(const std::string& program, const std::string& levelFile, int level,
                             const std::string& design, double buildingTime, const ChildLimits& limits);

// The server's copy of level `level` (1 = the first) in `levelsFolder`.
std::string LevelFileOf(const std::string& levelsFolder, int level);

struct VerifierSettings {
  std::string Program;                  // this server's executable, for the children
  std::string LevelsFolder;             // the levels designs are run on
  int Workers = 2;                      // designs verified at once by this instance
  int64_t Queue = 64;                   // designs allowed to wait, in all instances together
  ChildLimits Limits;                   // what one child may take
  std::chrono::milliseconds Poll{250};  // how often an idle verifier looks for other instances' designs
};

// The verifiers of one instance: threads that claim waiting designs from the store (from any instance, so
// more instances verify more), run each in a child and store the verdict. Requests wait for their design's
// verdict through Await.
class DesignVerifiers {
 public:
  DesignVerifiers(ScoreStore& store, const VerifierSettings& settings);
  ~DesignVerifiers();
  DesignVerifiers(const DesignVerifiers&) = delete;
  DesignVerifiers& operator=(const DesignVerifiers&) = delete;

  // A design was taken: wakes a verifier at once.
  void Wake();
  // Calls `done` once with the design's status when it has its verdict, or with nothing at the deadline.
  using Waiter = std::function<void(std::optional<DesignStatus>)>;
  void Await(int64_t id, std::chrono::steady_clock::time_point deadline, Waiter done);
  // Stops the verifiers (a design being run is released for another instance) and answers every waiter.
  void Stop();

  const VerifierSettings& Settings() const { return settings_; }

 private:
  void Verify();
  void Watch();

  struct Waiting {
    std::chrono::steady_clock::time_point Deadline;
    Waiter Done;
  };

  ScoreStore& store_;
  VerifierSettings settings_;
  std::mutex lock_;
  std::condition_variable wake_, watchWake_;
  bool stopping_ = false;
  uint64_t wakes_ = 0;
  std::multimap<int64_t, Waiting> waiting_;
  std::vector<std::thread> workers_;
  std::thread watcher_;
};
