/*
 * Decides whether a sent design wins its level by running it in a child process with limits on
 * processor time and memory. Worker threads claim jobs from the store, pass the design through a
 * pipe, read the verdict back as lines of text, and either store it or release the job for another
 * try. A watcher thread polls the store for finished designs and calls the waiters registered for
 * them, so a verdict written by another instance is heard too. Waiters, wake counter and stop flag
 * share one mutex, which is not held while a waiter is called.
 */
#include "design_verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>

#include "core/run_design.h"
#include "level/level_check.h"
#include "level/level_names.h"
#include "level/level_record.h"
#include "level/level_upgrade.h"
#include "level/solution_text.h"
#include "platform/os/errors.h"

static_assert(VerifiedLevelsNeeded == LevelCount, "a verified total needs a design of every level");

namespace {

using Clock = std::chrono::steady_clock;

DesignVerdict Refused(std::string reason) {
  DesignVerdict verdict;
  verdict.Reason = std::move(reason);
  return verdict;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Reads the child's whole answer, or gives up at the deadline.
bool ReadAll(int fd, Clock::time_point deadline, std::string& out) {
  char buffer[4096];
  for (;;) {
    // Worked out anew on every round, so interrupted calls and an answer that trickles in cannot
    // stretch the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    // Bytes beyond the size limit below are still read, then dropped, so a child that writes too
    // much does not block on a full pipe.
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero means that the write ends are all closed. A read error also ends here as true; an
    // answer cut short that way is caught later by the count of its fields.
    if (got <= 0) return true;
    // The verdict's lines and the design's text in the game's own form (at most about a line per beam).
    if (out.size() < 2 * MaxDesignBytes) out.append(buffer, static_cast<size_t>(got));
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  // A write may take only part of the text, so the next one goes on from where it stopped.
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

// The number is padded to two digits: level 3 gives "/level03.lvl" after the folder.
std::string LevelFileOf(const std::string& levelsFolder, int level) {
  char name[32];
  std::snprintf(name, sizeof name, "/level%02d.lvl", level);
  return levelsFolder + name;
}

// Tells two kinds of trouble apart: a fault of the design returns a refusal, a fault of the
// server's level file throws. The checks run before the simulation, which is the costly step, so a
// design that breaks a plain rule never gets that far.
DesignVerdict VerifyDesign(const std::string& levelFile, int level, const std::string& design,
                           double buildingTime) {
  if (level < 1 || level > LevelCount) return Refused("there is no level " + std::to_string(level));
  // The server's own level: a failure to read it is the server's, not the design's (it throws).
  LevelRecord record = level::ReadLevelFile(levelFile);
  level::CheckLevelRecord(record, levelFile);
  if (design.size() > MaxDesignBytes) return Refused("the design is longer than any level allows");
  // The header is optional. A design without one skips both comparisons and is judged by its run
  // alone.
  if (const auto header = level::ParseSolutionHeader(design)) {
    if (header->Level != level)
      return Refused("this design was built on level " + std::to_string(header->Level) + ", not on level " +
                     std::to_string(level));
    if (header->LevelDesign != level::DesignHash(record))
      return Refused("this design was built on another version of level " + std::to_string(level) +
                     " than the one this server runs (game version " +
                     (header->Version.empty() ? std::string("unknown") : header->Version) +
                     "); build it again in the current game");
  }
  std::vector<SolutionBeam> beams;
  try {
    beams = level::ParseSolution(design, "design");
  } catch (const EConvertError& error) {
    return Refused(std::string("the design cannot be read: ") + error.what());
  }
  if (beams.empty()) return Refused("the design has no beams");
  if (beams.size() > MaxDesignBeams) return Refused("the design has more beams than any level allows");
  const double least = static_cast<double>(beams.size()) * MinSecondsPerBeam;
  // The least time grows with the design: ten beams need ten times MinSecondsPerBeam. NaN is
  // caught by the finiteness test, as comparing it with the minimum would be false.
  if (!std::isfinite(buildingTime) || buildingTime < least)
    return Refused("a building time of " + Seconds(buildingTime) + " s is too short for " +
                   std::to_string(beams.size()) + " beams (a beam takes at least " +
                   Seconds(MinSecondsPerBeam) + " s to drag)");
  const core::DesignOutcome run = core::RunDesign(record, beams);
  // Not built means that the beams break the level's rules; built but not won means that the run
  // itself did not succeed. The sender is told which.
  if (!run.Built) return Refused("the design does not fit the level's rules: " + run.Reason);
  if (!run.Won) return Refused("the design does not win the level: " + run.Reason);
  DesignVerdict verdict;
  verdict.Verified = true;
  // What is kept and served is the game's own form of what was run: its header, then the beams, and nothing
  // else a sender wrote (comments, blank lines).
  SolutionHeader header;
  header.Level = level;
  header.LevelDesign = level::DesignHash(record);
  header.BuildingTime = buildingTime;
  // The version is the one field taken over from the sender's header; level, hash and building
  // time are the values checked above.
  if (const auto sent = level::ParseSolutionHeader(design)) header.Version = sent->Version;
  verdict.Text = level::FormatSolutionHeader(header) + level::FormatSolutionBeams(beams);
  verdict.Cost = static_cast<double>(run.Cost);
  verdict.Pieces = run.Pieces;
  verdict.WinTime = run.Time;
  char fingerprint[20];
  // Sixteen digits with leading zeros give every fingerprint the same width, and with the
  // terminator they fit the buffer.
  std::snprintf(fingerprint, sizeof fingerprint, "%016llx", static_cast<unsigned long long>(run.Fingerprint));
  verdict.Fingerprint = fingerprint;
  return verdict;
}

namespace {

// The child's limits on itself, set before it reads anything: it dies with the server (checking that the
// server did not end before the request took), and a design can take no more than its share.
bool LimitChild(pid_t parent, int cpuSeconds, int memoryMb) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) return false;
  // The hard limit lies one second above the soft one, so the child first gets SIGXCPU, which the
  // parent recognises as time used up, before the kernel kills it outright.
  const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1};
  if (setrlimit(RLIMIT_CPU, &cpu) != 0) return false;
  // Beyond what the child already holds (a sanitizer build reserves terabytes of address space at start).
  long pages = 0;
  // The first number in statm is the whole address space in pages, which is what RLIMIT_AS counts.
  // For 5000 pages of 4096 bytes and an allowance of 512 MB the limit is 20480000 + 536870912 =
  // 557350912 bytes. If the file cannot be read, the allowance stands alone.
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlim_t bytes = held + static_cast<rlim_t>(memoryMb) * 1024 * 1024;
  const rlimit memory{bytes, bytes};
  return setrlimit(RLIMIT_AS, &memory) == 0;
}

}  // namespace

// The child's side of VerifyInChild. Exit status 0 means that an answer was written, whether
// verified or refused; 2 is a wrong call, and 3 means that no judgement could be made, which the
// parent treats as a reason to try again.
int VerifyDesignChild(const std::vector<std::string>& args) {
  if (args.size() != 6) {
    std::fputs(
        "usage: drumtopple-scores --verify-design LEVELFILE LEVEL BUILDINGTIME PARENT CPU MEMORY < DESIGN\n",
        stderr);
    return 2;
  }
  if (!LimitChild(static_cast<pid_t>(std::atol(args[3].c_str())), std::atoi(args[4].c_str()),
                  std::atoi(args[5].c_str()))) {
    std::fputs("drumtopple-scores: cannot limit the verifier\n", stderr);
    return 3;
  }
  try {
    const int level = std::atoi(args[1].c_str());
    const double buildingTime = std::strtod(args[2].c_str(), nullptr);
    std::string design;
    char buffer[4096];
    size_t got;
    // Reading stops once the text is over the limit, at most one buffer beyond it. The design is
    // then still too long, so VerifyDesign refuses it instead of judging a shortened one.
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 && design.size() <= MaxDesignBytes)
      design.append(buffer, got);
    const DesignVerdict verdict = VerifyDesign(args[0], level, design, buildingTime);
    // The parent splits the answer at line breaks, so one inside the reason would be taken for the
    // start of another field.
    std::string reason = verdict.Reason;
    for (char& c : reason)
      if (c == '\n' || c == '\r') c = ' ';
    // The design's text comes last, whole, after its own line.
    std::printf("verified %d\ncost %.17g\npieces %d\nwin %.17g\nfingerprint %s\nreason %s\ntext\n%s",
                verdict.Verified ? 1 : 0, verdict.Cost, verdict.Pieces, verdict.WinTime,
                verdict.Fingerprint.empty() ? "-" : verdict.Fingerprint.c_str(), reason.c_str(),
                verdict.Text.c_str());
    // Output that could not be flushed did not reach the parent, so it must not count as an
    // answer.
    return std::fflush(stdout) == 0 ? 0 : 3;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "drumtopple-scores: cannot verify: %s\n", error.what());
    return 3;
  }
}

// Runs one design in a process of its own. Answered with a verdict is final for the design; a
// Failure says nothing about it, and the caller puts the job back. The pipes, the child and its
// exit status are all cleaned up before the result is judged.
VerifierAnswer VerifyInChild(const std::string& program, const std::string& levelFile, int level,
                             const std::string& design, double buildingTime, const ChildLimits& limits) {
  VerifierAnswer answer;
  int input[2], output[2];
  // Close-on-exec keeps these ends out of children that other workers start at the same moment; a
  // stray copy of a write end would hold back the end of file. The copies made onto 0 and 1 below
  // do not carry the flag, so this child keeps them.
  if (pipe2(input, O_CLOEXEC) != 0) {
    answer.Failure = std::string("cannot make a pipe: ") + std::strerror(errno);
    return answer;
  }
  if (pipe2(output, O_CLOEXEC) != 0) {
    answer.Failure = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(input[0]);
    close(input[1]);
    return answer;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // The engine's own messages are no news for the server's log.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Not every descriptor of the server is close-on-exec (the listening socket, the clients' connections):
  // the child gets none of them, so a child outliving the server holds nothing of it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Kept in named strings because the argument list points into them; they must live until the
  // spawn call returns.
  const std::string levelText = std::to_string(level), parent = std::to_string(getpid()),
                    cpu = std::to_string(limits.CpuSeconds), memory = std::to_string(limits.MemoryMb);
  char timeText[40];
  std::snprintf(timeText, sizeof timeText, "%.17g", buildingTime);
  // The arguments are the program's own values (a file of the server's, numbers): the design goes through the
  // pipe, never onto a command line.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>("--verify-design"),
                             const_cast<char*>(levelFile.c_str()),
                             const_cast<char*>(levelText.c_str()),
                             timeText,
                             const_cast<char*>(parent.c_str()),
                             const_cast<char*>(cpu.c_str()),
                             const_cast<char*>(memory.c_str()),
                             nullptr};
  // Nothing of the server's environment (database addresses, the secret's path) reaches the child.
  char* environment[] = {nullptr};
  pid_t child = 0;
  // The call returns the error number itself, hence strerror of the result and not of errno.
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends at once. With its own copy of the output's write end
  // open, ReadAll would not see the end of file when the child finishes.
  close(input[0]);
  close(output[1]);
  if (spawned != 0) {
    close(input[1]);
    close(output[0]);
    answer.Failure = std::string("cannot start a verifier: ") + std::strerror(spawned);
    return answer;
  }
  const Clock::time_point deadline = Clock::now() + limits.Wall;
  // The child reads all of the design before it answers, and a design is smaller than a pipe holds twice
  // over.
  WriteAll(input[1], design);
  // Closing the pipe gives the child its end of file, which lets its reading loop finish and the
  // run begin.
  close(input[1]);
  std::string text;
  const bool whole = ReadAll(output[0], deadline, text);
  close(output[0]);
  // A child that missed the deadline is killed, so the wait below ends soon; it is needed in
  // either case, to collect the process and its usage.
  if (!whole) kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Whole seconds and microseconds are summed apart: 3 s 250000 us of user time and 1 s 500000 us
  // of system time make 4.75.
  const double cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // Asked before the tests below, because a run out of processor time also ends by a signal, or by
  // the kill above when the machine is slow. In another order it would pass for an engine failure
  // or a busy machine.
  const bool usedItsTime =
      cpuSeconds >= limits.CpuSeconds || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU);
  if (usedItsTime) {
    // Processor time is the design's own cost, whatever else the machine was doing.
    answer.Answered = true;
    answer.Verdict = Refused("the design's run takes more processor time than the server gives a design (" +
                             std::to_string(limits.CpuSeconds) + " s)");
    return answer;
  }
  if (!whole) {
    // The machine was too busy to run it in time: not a verdict on the design, which waits again.
    answer.Failure = "the run did not end within " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.Wall).count()) +
                     " s of wall-clock time, after " + Seconds(cpuSeconds) + " s of processor time";
    return answer;
  }
  // The kill above happens only when the answer was not whole, and that case has returned already,
  // so this signal did not come from this function.
  if (WIFSIGNALED(status)) {
    // The engine gave up on what the design made it compute.
    answer.Answered = true;
    answer.Verdict = Refused("the design's run could not be computed (the physics engine stopped on it)");
    return answer;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    answer.Failure = "the verifier failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return answer;
  }
  DesignVerdict& verdict = answer.Verdict;
  int fields = 0;
  size_t at = 0;
  // Takes the lines as a key, a space and a value: "cost 12.5" sets the cost to 12.5. The line
  // "text" ends the loop, and all that follows it is the design, line breaks included. Unknown
  // keys are passed over without being counted.
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space),
                      value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "text") {
      verdict.Text = text.substr(at);
      ++fields;
      break;
    }
    if (key == "verified") {
      verdict.Verified = value == "1";
    } else if (key == "cost") {
      verdict.Cost = std::strtod(value.c_str(), nullptr);
    } else if (key == "pieces") {
      verdict.Pieces = std::atoi(value.c_str());
    } else if (key == "win") {
      verdict.WinTime = std::strtod(value.c_str(), nullptr);
    } else if (key == "fingerprint") {
      // A lone dash is how the child writes an empty fingerprint.
      verdict.Fingerprint = value == "-" ? "" : value;
    } else if (key == "reason") {
      verdict.Reason = value;
    } else {
      continue;
    }
    ++fields;
  }
  // Six value lines and the text make seven; a child that stopped halfway through its answer falls
  // short of that.
  if (fields != 7 || (verdict.Verified && verdict.Text.empty())) {
    answer.Failure = "the verifier's answer is incomplete";
    return answer;
  }
  answer.Answered = true;
  return answer;
}

// The threads start in the body, after all members have been initialised. With no workers
// configured nothing is run here, but the watcher still delivers verdicts that appear in the
// store.
DesignVerifiers::DesignVerifiers(ScoreStore& store, const VerifierSettings& settings)
    : store_(store), settings_(settings) {
  for (int i = 0; i < settings_.Workers; ++i) workers_.emplace_back([this] { Verify(); });
  watcher_ = std::thread([this] { Watch(); });
}

DesignVerifiers::~DesignVerifiers() {
  Stop();
}

// The counter makes the wake last: a worker that is busy asking the store at this moment sees
// afterwards that the number has moved and asks again instead of sleeping.
void DesignVerifiers::Wake() {
  std::lock_guard<std::mutex> guard(lock_);
  ++wakes_;
  wake_.notify_one();
}

// The waiter is called once: by the watcher with a verdict or when its deadline passes, by Stop,
// or right here, on the caller's thread, if stopping has begun. Several waiters may share an id.
void DesignVerifiers::Await(int64_t id, Clock::time_point deadline, Waiter done) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!stopping_) {
      waiting_.emplace(id, Waiting{deadline, std::move(done)});
      watchWake_.notify_one();
      return;
    }
  }
  done(std::nullopt);
}

// The flag goes up first, so that Await adds no more waiters; the threads are joined next, and the
// waiters left over are told last, when the watcher can no longer reach them. A worker in the
// middle of a run finishes it first, so this can take as long as that run. A later call returns
// early once the workers are gone.
void DesignVerifiers::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  watchWake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  if (watcher_.joinable()) watcher_.join();
  std::multimap<int64_t, Waiting> left;
  {
    std::lock_guard<std::mutex> guard(lock_);
    left.swap(waiting_);
  }
  for (auto& [id, waiter] : left) waiter.Done(std::nullopt);
}

// Takes one job at a time until told to stop. With a wall-clock limit of 30 s a claim counts as
// abandoned after 90 s, which leaves a minute to start the child and store its verdict.
void DesignVerifiers::Verify() {
  // A claim older than this was made by an instance that stopped before its verdict.
  const int64_t stale = std::chrono::duration_cast<std::chrono::seconds>(settings_.Limits.Wall).count() + 60;
  uint64_t seen = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopping_) return;
      // Noted before the store is asked, so that a design arriving between the question and the
      // wait below still cuts that wait short.
      seen = wakes_;
    }
    std::optional<DesignJob> job;
    try {
      const int64_t now = UnixNow();
      job = store_.ClaimDesign(now, now - stale);
    } catch (const std::exception& error) {
      // After a failure there is no job, so the worker waits as it does for an empty queue, and a
      // database that is down is not asked in a tight loop.
      std::fprintf(stderr, "drumtopple-scores: verifier: %s\n", error.what());
    }
    if (!job) {
      std::unique_lock<std::mutex> lock(lock_);
      wake_.wait_for(lock, settings_.Poll, [&] { return stopping_ || wakes_ != seen; });
      continue;
    }
    const VerifierAnswer answer =
        VerifyInChild(settings_.Program, LevelFileOf(settings_.LevelsFolder, job->Level), job->Level,
                      job->Design, job->BuildingTime, settings_.Limits);
    try {
      if (answer.Answered) {
        store_.FinishDesign(job->Id, answer.Verdict);
      } else {
        std::fprintf(stderr, "drumtopple-scores: design %lld not verified now: %s\n",
                     static_cast<long long>(job->Id), answer.Failure.c_str());
        store_.ReleaseDesign(job->Id);
        // Whatever stopped this run (no processes left, say) is given a moment before the next.
        std::unique_lock<std::mutex> lock(lock_);
        // New designs do not shorten this pause, as they do the wait above; only stopping does.
        wake_.wait_for(lock, settings_.Poll, [&] { return stopping_; });
      }
    } catch (const std::exception& error) {
      // The worker survives a store failure. The job keeps its claim until that is old enough for
      // ClaimDesign's cutoff.
      std::fprintf(stderr, "drumtopple-scores: verifier: %s\n", error.what());
    }
    // Lets the watcher look for the verdict now and not at the end of its current wait.
    watchWake_.notify_one();
  }
}

// Each round ends the waits that are overdue, gathers the ids still waited for, asks the store
// about them without the lock, and hands out what has finished.
void DesignVerifiers::Watch() {
  for (;;) {
    std::vector<int64_t> ids;
    {
      std::unique_lock<std::mutex> lock(lock_);
      // No condition is needed: an early wake costs one extra round, and a missed one is made up
      // within 50 ms. That interval is also how late a deadline may be noticed when the store
      // answers quickly.
      watchWake_.wait_for(lock, std::chrono::milliseconds(50));
      if (stopping_) return;
      // Waiters whose time is up hear so now.
      const auto now = Clock::now();
      // Collected under the lock but called after it is released, since a waiter may be slow or
      // call Await, which takes the same mutex.
      std::vector<Waiter> late;
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second.Deadline <= now) {
          late.push_back(std::move(it->second.Done));
          it = waiting_.erase(it);
        } else {
          ++it;
        }
      }
      // Jumping to the upper bound names an id once however many wait for it: waiters on 5, 5 and
      // 8 give the ids 5 and 8.
      for (auto it = waiting_.begin(); it != waiting_.end(); it = waiting_.upper_bound(it->first))
        ids.push_back(it->first);
      lock.unlock();
      for (Waiter& done : late) done(std::nullopt);
    }
    if (ids.empty()) continue;
    std::vector<DesignStatus> finished;
    try {
      finished = store_.FinishedDesigns(ids, Clock::now() + std::chrono::seconds(5));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "drumtopple-scores: verifier: %s\n", error.what());
      // The waiters stay registered, so the next round asks for them again until their deadlines
      // pass.
      continue;
    }
    for (const DesignStatus& status : finished) {
      std::vector<Waiter> ready;
      {
        std::lock_guard<std::mutex> guard(lock_);
        // Looked up afresh, so a waiter added for this id while the store was being asked gets the
        // verdict too.
        auto [first, last] = waiting_.equal_range(status.Id);
        for (auto it = first; it != last; ++it) ready.push_back(std::move(it->second.Done));
        waiting_.erase(first, last);
      }
      for (Waiter& done : ready) done(status);
    }
  }
}
