// What the player hears: the event-to-sound table, and the board's memory between steps (one crash for a
// collapse, creaks by load, the roll loop, a paused run's silence, a lost run heard once), and the player's
// sound settings file.
#include "sound/sound_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "editor/material_spec.h"
#include "platform/os/key_state.h"
#include "sound/sound_board.h"
#include "sound/sound_settings.h"
#include "support/scratch_folder.h"

namespace {

using sound::TEffect;
using sound::TEvent;

TEST(SoundRules, EveryEventHasItsEffectLoudnessAndPitch) {
  // Where minVolume and maxVolume are equal, the volume is pinned to one value. The creak rows fit
  // a straight line from 0.25 at half load to 1 at full load, which gives 0.625 at three quarters,
  // between the bounds 0.62 and 0.63. The break rows fit a rise of 0.08 a piece, from 0.75 for one
  // to 0.91 for three, until four pieces switch to Collapse.
  struct Case {
    const char* what;
    TEvent event;
    int material;
    double amount;
    bool heard;
    TEffect effect;
    float minVolume, maxVolume;
  } cases[] = {
      {"wood placed", TEvent::BeamPlaced, WoodTag, 0, true, TEffect::PlaceWood, 0.8f, 0.8f},
      {"iron placed", TEvent::BeamPlaced, IronTag, 0, true, TEffect::PlaceIron, 0.8f, 0.8f},
      {"steel placed", TEvent::BeamPlaced, SteelTag, 0, true, TEffect::PlaceSteel, 0.8f, 0.8f},
      {"a connector is no beam", TEvent::BeamPlaced, ConnectorTag, 0, false, TEffect::PlaceWood, 0, 0},
      {"deleted", TEvent::BeamDeleted, 0, 0, true, TEffect::Delete, 0.7f, 0.7f},
      {"refused drag", TEvent::DragRefused, 0, 0, true, TEffect::Refuse, 0.6f, 0.6f},
      {"load below half: quiet", TEvent::Creak, 0, 0.49, false, TEffect::Creak, 0, 0},
      {"load at half: a soft creak", TEvent::Creak, 0, 0.5, true, TEffect::Creak, 0.25f, 0.25f},
      {"load at three quarters", TEvent::Creak, 0, 0.75, true, TEffect::Creak, 0.62f, 0.63f},
      {"load at the limit: loudest", TEvent::Creak, 0, 1.0, true, TEffect::Creak, 1, 1},
      {"load beyond the limit stays loudest", TEvent::Creak, 0, 3.0, true, TEffect::Creak, 1, 1},
      {"wood breaks", TEvent::PieceBroke, WoodTag, 1, true, TEffect::BreakWood, 0.75f, 0.75f},
      {"iron breaks", TEvent::PieceBroke, IronTag, 1, true, TEffect::BreakIron, 0.75f, 0.75f},
      {"three steel pieces: one louder crack", TEvent::PieceBroke, SteelTag, 3, true, TEffect::BreakSteel,
       0.91f, 0.91f},
      {"four pieces together: a crash", TEvent::PieceBroke, WoodTag, 4, true, TEffect::Collapse, 0.85f,
       0.85f},
      {"fifty pieces: one full crash", TEvent::PieceBroke, IronTag, 50, true, TEffect::Collapse, 1, 1},
      {"a soft bump is part of the roll", TEvent::BarrelKnock, 0, 0.59, false, TEffect::Knock, 0, 0},
      {"a light knock", TEvent::BarrelKnock, 0, 0.6, true, TEffect::Knock, 0.2f, 0.2f},
      {"a hard landing", TEvent::BarrelKnock, 0, 3.0, true, TEffect::Knock, 1, 1},
      {"barrel in the goal", TEvent::BarrelInGoal, 0, 0, true, TEffect::Goal, 0.9f, 0.9f},
      {"level won", TEvent::LevelWon, 0, 0, true, TEffect::Won, 1, 1},
      {"run lost", TEvent::RunLost, 0, 0, true, TEffect::Lost, 0.8f, 0.8f},
      {"menu move", TEvent::MenuMove, 0, 0, true, TEffect::MenuMove, 0.5f, 0.5f},
      {"menu choice", TEvent::MenuChoose, 0, 0, true, TEffect::MenuChoose, 0.6f, 0.6f},
      {"faint thunder", TEvent::Thunder, 0, 0, true, TEffect::Thunder, 0.5f, 0.5f},
      {"full thunder", TEvent::Thunder, 0, 1, true, TEffect::Thunder, 1, 1},
      {"a not-a-number load is quiet", TEvent::Creak, 0, std::nan(""), false, TEffect::Creak, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<sound::TCue> cue = sound::CueFor(c.event, c.material, c.amount);
    ASSERT_EQ(cue.has_value(), c.heard) << c.what;
    if (!cue) continue;
    EXPECT_EQ(cue->Effect, c.effect) << c.what;
    EXPECT_GE(cue->Volume, c.minVolume - 1e-6f) << c.what;
    EXPECT_LE(cue->Volume, c.maxVolume + 1e-6f) << c.what;
    EXPECT_GT(cue->Pitch, 0.5f) << c.what;
    EXPECT_LT(cue->Pitch, 1.5f) << c.what;
  }
  // Harder knocks and heavier loads sound deeper.
  EXPECT_LT(sound::CueFor(TEvent::BarrelKnock, 0, 3)->Pitch, sound::CueFor(TEvent::BarrelKnock, 0, 1)->Pitch);
  // Both calls must return a cue, since -> on an empty optional is undefined. The amounts are
  // chosen for that: 0.6 and 1 lie above the half load where creaks begin, as 1 and 3 above lie
  // past the 0.6 where knocks do.
  EXPECT_LT(sound::CueFor(TEvent::Creak, 0, 1)->Pitch, sound::CueFor(TEvent::Creak, 0, 0.6)->Pitch);
}

TEST(SoundRules, RollCreakAndSlowMotionFollowTheirMeasures) {
  // A barrel of radius 0.2 rolling turns 5 radians a second per unit of speed.
  EXPECT_EQ(sound::RollLoop(0, 0).Volume, 0);
  EXPECT_EQ(sound::RollLoop(0.09, 0.45).Volume, 0) << "resting";
  const sound::TLoop slow = sound::RollLoop(0.5, 2.5), fast = sound::RollLoop(3, 15);
  EXPECT_GT(slow.Volume, 0);
  EXPECT_LT(slow.Volume, fast.Volume);
  EXPECT_LT(slow.Pitch, fast.Pitch);
  EXPECT_EQ(sound::RollLoop(100, 500).Volume, sound::RollLoop(3.1, 15.5).Volume) << "no louder than loud";
  // The staves knock as often as the barrel turns, either way, within the loop's range of pitch.
  const double turnAtPitch1 = 2 * std::numbers::pi * sound::RollTurnsAtPitch1;
  // The speed stays at 2 from here on and only the turning changes, so these lines isolate the
  // pitch. A turning of -1.5 times the unit rate gives 1.5, as the direction does not count, and a
  // turning that is not a number ends at the lowest pitch.
  EXPECT_FLOAT_EQ(sound::RollLoop(2, turnAtPitch1).Pitch, 1);
  EXPECT_FLOAT_EQ(sound::RollLoop(2, -1.5 * turnAtPitch1).Pitch, 1.5f);
  EXPECT_EQ(sound::RollLoop(2, 0).Pitch, sound::RollLowestPitch) << "sliding without turning";
  EXPECT_EQ(sound::RollLoop(2, 1e9).Pitch, sound::RollHighestPitch);
  EXPECT_EQ(sound::RollLoop(2, std::nan("")).Pitch, sound::RollLowestPitch);

  EXPECT_EQ(sound::CreakGapSteps(0.5), 48);  // 1.2 s
  EXPECT_EQ(sound::CreakGapSteps(1.0), 12);  // 0.3 s
  EXPECT_GT(sound::CreakGapSteps(0.7), sound::CreakGapSteps(0.9));

  EXPECT_EQ(sound::SimulationPitch(1), 1);
  EXPECT_LT(sound::SimulationPitch(2), 1);
  EXPECT_LT(sound::SimulationPitch(4), sound::SimulationPitch(2));

  // A barrel in free fall changes velocity by gravity alone: no impact; a landing stops its fall.
  EXPECT_NEAR(sound::ImpactSpeed(1, -2, 1, -2.245, -0.245), 0, 1e-12);
  // The arguments are the velocity before, the velocity after and gravity's change in one step.
  // Free fall predicts -2 - 0.245 = -2.245; a landing that leaves 0 differs from that by 2.245.
  EXPECT_NEAR(sound::ImpactSpeed(1, -2, 1, 0, -0.245), 2.245, 1e-12);
}

TEST(SoundRules, MenuKeysMuteNoteAndLostRun) {
  struct Case {
    const char* what;
    uint16_t key;
    // In these rows 1 is the list of items, 2 a question and 3 a picture. The mode is the one
    // before the key took effect, so an Escape that closes a picture is still judged as mode 3.
    int modeBefore;
    bool moved, pictureClosed;
    std::optional<TEvent> heard;
  } cases[] = {
      {"down moves", vk::Down, 1, true, false, TEvent::MenuMove},
      {"down at the end: nothing", vk::Down, 1, false, false, std::nullopt},
      {"escape jumps to quit", vk::Escape, 1, true, false, TEvent::MenuMove},
      {"enter runs an item", vk::Return, 1, false, false, TEvent::MenuChoose},
      {"enter answers", vk::Return, 2, false, false, TEvent::MenuChoose},
      {"enter on a picture does nothing", vk::Return, 3, false, false, std::nullopt},
      {"escape closes a picture", vk::Escape, 3, false, true, TEvent::MenuMove},
      {"scrolling a picture is silent", vk::Down, 3, false, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sound::MenuKeyEvent(c.key, c.modeBefore, c.moved, c.pictureClosed), c.heard) << c.what;

  // The second argument counts steps since the toggle, with -1 for no toggle. The muted note is
  // still there after 1000 steps, while the sound-on note is gone once the count reaches
  // MuteNoteSteps.
  EXPECT_STREQ(sound::MuteNoteKey(true, 1000), "SOUNDOFF");
  EXPECT_STREQ(sound::MuteNoteKey(false, 0), "SOUNDON");
  EXPECT_EQ(sound::MuteNoteKey(false, sound::MuteNoteSteps), nullptr);
  EXPECT_EQ(sound::MuteNoteKey(false, -1), nullptr) << "never toggled";

  using F = sound::TBarrelFate;
  // A fate is home, broken and a count of still steps. The run is lost when each barrel's fate is
  // settled and at least one is not home, so a broken barrel does not decide it while another is
  // one step short of StillSteps. No barrels means no loss.
  EXPECT_FALSE(sound::RunLost({}));
  EXPECT_FALSE(sound::RunLost({F{true, false, 0}})) << "home: won, not lost";
  EXPECT_TRUE(sound::RunLost({F{false, true, 0}})) << "broken";
  EXPECT_TRUE(sound::RunLost({F{true, false, 0}, F{false, false, sound::StillSteps}}))
      << "one home, one stuck";
  EXPECT_FALSE(sound::RunLost({F{false, true, 0}, F{false, false, sound::StillSteps - 1}}))
      << "still rolling";

  // The thunder's gaps stay between 6 and 13 seconds and are not all the same.
  double low = 100, high = 0;
  for (int n = 0; n < 50; ++n) {
    low = std::min(low, sound::ThunderGap(n));
    high = std::max(high, sound::ThunderGap(n));
  }
  EXPECT_GE(low, 6);
  EXPECT_LE(high, 13);
  EXPECT_GT(high - low, 3);
}

// An output that writes down what it was asked.
struct HeardLog : sound::TSoundOutput {
  std::vector<sound::TCue> Played;
  std::vector<int> Variants;
  sound::TLoop Roll{0, 1};
  int Pauses = 0, Resumes = 0, Stops = 0, MenuStops = 0;
  float Volume = -1;
  void Play(const sound::TCue& cue, int variant) override {
    Played.push_back(cue);
    Variants.push_back(variant);
  }
  void SetRoll(const sound::TLoop& loop) override { Roll = loop; }
  // Counts calls, not states, so a board that repeated the pause on each frame would show up here.
  void PauseSimulation(bool paused) override { (paused ? Pauses : Resumes) += 1; }
  void StopSimulation() override { Stops += 1; }
  void StopMenu() override { MenuStops += 1; }
  void SetVolume(float volume) override { Volume = volume; }
  int Count(TEffect effect) const {
    int n = 0;
    for (const sound::TCue& c : Played) n += c.Effect == effect;
    return n;
  }
};

// Built anew for each test. log stands before board so that it is destroyed after it, because the
// board is given its address; the run starts only once the output is in place.
struct SoundBoardTest : ::testing::Test {
  HeardLog log;
  sound::TSoundBoard board;
  void SetUp() override {
    board.SetOutput(&log);
    board.RunStarted();
  }
  // One physics step of a run with one barrel moving at (vx, vy) on level ground.
  void Step(double vx, double vy = 0, int broken = 0, double load = 0, bool paused = false) {
    // A paused frame reports no barrel, break or load, only the LevelFrame that closes the step.
    // LevelFrame comes last because the board weighs a step's reports together: fifty PieceBroke
    // calls must become one crash, not fifty cracks.
    if (!paused) {
      board.BarrelStepped(0, {vx, vy, true, false}, -0.245);
      for (int i = 0; i < broken; ++i) board.PieceBroke(WoodTag);
      board.LoadMeasured(load);
    }
    board.LevelFrame(paused, 1);
  }
};

TEST_F(SoundBoardTest, ACollapseOfFiftyPiecesIsOneCrash) {
  Step(1, -0.245);  // the first step carries the push, then the barrel rolls steadily
  // On level ground vy stays at 0 where free fall would add -0.245, so a steady rolling step has
  // an impact of 0.245. This one has 0.49, coming from -0.245. Both lie under the 0.6 at which a
  // knock begins.
  Step(1, 0);
  Step(1, 0, 1);  // one piece: a crack
  EXPECT_EQ(log.Count(TEffect::BreakWood), 1);
  Step(1, 0, 50);                              // the rest of the bridge goes at once
  // Two pieces a step would be a crack by the table, and 30 steps are 0.75 s. Neither count may
  // grow meanwhile, so the crash has to cover the breaks that follow it.
  for (int i = 0; i < 30; ++i) Step(1, 0, 2);  // and keeps falling apart for most of a second
  EXPECT_EQ(log.Count(TEffect::Collapse), 1);
  EXPECT_EQ(log.Count(TEffect::BreakWood), 1);
  EXPECT_EQ(log.Count(TEffect::Knock), 0) << "steady rolling knocks nothing";
}

TEST_F(SoundBoardTest, CreaksFollowAGrowingLoadAndNeverStopNearTheLimit) {
  // 480 steps leave room for ten gaps of 48 steps, so a single creak shows that the passing of a
  // gap is not enough at this load: it has to grow as well.
  for (int i = 0; i < 480; ++i) Step(0.5, 0, 0, 0.6);  // 12 s settled at 60 % of the strength
  EXPECT_EQ(log.Count(TEffect::Creak), 1) << "a settled structure creaks once";
  log.Played.clear();
  for (int i = 0; i < 480; ++i) Step(0.5, 0, 0, 0.5 + 0.35 * i / 480);  // loaded more and more
  const int growing = log.Count(TEffect::Creak);
  EXPECT_GE(growing, 10);
  EXPECT_LE(growing, 16);
  log.Played.clear();
  log.Variants.clear();
  // With growing at 10 or more, the check below asks for at least 21 creaks in 480 steps, so they
  // come less than 24 steps apart on average although the load is constant.
  for (int i = 0; i < 480; ++i) Step(0.5, 0, 0, 0.95);  // settled, but near its limit
  const int strained = log.Count(TEffect::Creak);
  EXPECT_GT(strained, 2 * growing);
  ASSERT_GE(log.Variants.size(), 3u);
  EXPECT_NE(log.Variants[0], log.Variants[1]);
  EXPECT_NE(log.Variants[1], log.Variants[2]);
}

TEST_F(SoundBoardTest, RollFollowsSpeedAPausedRunIsSilentAndAResetStopsIt) {
  Step(2);
  Step(2);
  EXPECT_GT(log.Roll.Volume, 0);
  const float rolling = log.Roll.Volume;
  Step(0.5);
  EXPECT_LT(log.Roll.Volume, rolling);

  Step(0, 0, 0, 0, true);
  EXPECT_EQ(log.Pauses, 1);
  EXPECT_EQ(log.Roll.Volume, 0);
  const size_t before = log.Played.size();
  for (int i = 0; i < 100; ++i) Step(0, 0, 0, 0, true);
  EXPECT_EQ(log.Played.size(), before) << "a paused run is silent";
  EXPECT_EQ(log.Pauses, 1);

  Step(2);
  EXPECT_EQ(log.Resumes, 1);
  EXPECT_GT(log.Roll.Volume, 0);
  board.RunEnded();  // reset
  EXPECT_EQ(log.Stops, 1);
  EXPECT_EQ(log.Roll.Volume, 0);
}

TEST_F(SoundBoardTest, SlowMotionLowersTheRunButNotTheEditor) {
  // Called directly because Step passes 1 as the slowing, and this test needs 4.
  board.BarrelStepped(0, {1, 0, true, false}, -0.245);
  board.LevelFrame(false, 4);
  board.Hear(TEvent::BarrelInGoal);
  board.RunEnded();
  board.Hear(TEvent::BeamPlaced, IronTag);
  board.RunStarted();
  // A single broken piece has pitch 1 of its own, so at a slowing of 4 its cue carries exactly
  // SimulationPitch(4).
  board.PieceBroke(IronTag);
  board.LevelFrame(false, 4);
  ASSERT_EQ(log.Played.size(), 3u);
  EXPECT_EQ(log.Played[0].Pitch, 1) << "the goal belongs to the outcome";
  EXPECT_EQ(log.Played[1].Effect, TEffect::PlaceIron);
  EXPECT_EQ(log.Played[1].Pitch, 1);
  EXPECT_EQ(log.Played[2].Effect, TEffect::BreakIron);
  EXPECT_FLOAT_EQ(log.Played[2].Pitch, sound::SimulationPitch(4));
}

TEST_F(SoundBoardTest, AHardLandingKnocksAndAStuckBarrelLosesTheRunOnce) {
  for (int k = 1; k <= 12; ++k) Step(2, -0.245 * k);  // falling freely
  EXPECT_EQ(log.Count(TEffect::Knock), 0);
  // Free fall predicts -2.94 - 0.245 = -3.185 and the barrel has 0, so the impact is 3.185, well
  // above 0.6.
  Step(2, 0);  // lands
  EXPECT_EQ(log.Count(TEffect::Knock), 1);
  // Rattling against a stone: a hard change of velocity every step, a knock at most every KnockGapSteps.
  for (int i = 0; i < 4 * sound::KnockGapSteps; ++i) Step(i % 2 ? 2 : -2);
  EXPECT_EQ(log.Count(TEffect::Knock), 1 + 4);
  Step(2, 0);
  // The rattling ended on an odd i and so at speed 2. From there a step's impact is the root of
  // 0.1² + 0.245², about 0.26, so slowing down adds no knock to the five counted at the end.
  for (double v = 1.9; v > 0; v -= 0.1) Step(v);  // rolls out
  for (int i = 0; i < 3 * sound::StillSteps; ++i) Step(0);
  EXPECT_EQ(log.Count(TEffect::Lost), 1);
  board.RunEnded();
  board.RunStarted();
  Step(0);  // the next run starts afresh
  EXPECT_EQ(log.Count(TEffect::Knock), 5) << "the first step of a run is the push";
}

TEST_F(SoundBoardTest, MuteSilencesEverythingAndTheThunderKeepsTime) {
  board.MenuFrame(0);
  board.MenuFrame(1.0);
  EXPECT_EQ(log.Count(TEffect::Thunder), 0);
  board.MenuFrame(1.6);
  EXPECT_EQ(log.Count(TEffect::Thunder), 1);
  board.MenuFrame(1.7);
  EXPECT_EQ(log.Count(TEffect::Thunder), 1);
  // 13 s is the longest gap, so 13.1 s after 1.6 another clap is due whatever the gap was.
  board.MenuFrame(1.6 + 13.1);
  EXPECT_EQ(log.Count(TEffect::Thunder), 2);
  EXPECT_EQ(log.MenuStops, 0);
  board.LevelFrame(false, 1);  // a level starts: the thunder does not ring on into it
  board.LevelFrame(false, 1);
  EXPECT_EQ(log.MenuStops, 1);

  board.ToggleMute();
  EXPECT_EQ(log.Volume, 0);
  EXPECT_STREQ(board.MuteNote(), "SOUNDOFF");
  // A muted event must not reach the output at all, rather than be played at volume 0.
  board.Hear(TEvent::LevelWon);
  EXPECT_EQ(log.Count(TEffect::Won), 0);
  board.ToggleMute();
  EXPECT_FLOAT_EQ(log.Volume, 0.8f);
  EXPECT_STREQ(board.MuteNote(), "SOUNDON");
  for (int i = 0; i < sound::MuteNoteSteps; ++i) board.LevelFrame(false, 1);
  EXPECT_EQ(board.MuteNote(), nullptr);
}

TEST(SoundSettings, KeptInTheirOwnFileAndReadForgivingly) {
  ScratchFolder folder(ScratchFolder::Enter);
  EXPECT_EQ(sound::ReadSettings("sound.ini").Volume, 80) << "no file: defaults";
  sound::WriteSettings("sound.ini", {35, true});
  EXPECT_EQ(folder.Read("sound.ini"), "VOLUME=35\r\nMUTED=1\r\n");
  const sound::TSoundSettings read = sound::ReadSettings("sound.ini");
  EXPECT_EQ(read.Volume, 35);
  EXPECT_TRUE(read.Muted);

  // VOLUME and MUTED are read independently: a volume of "loud" gives the default 80 and still
  // keeps MUTED=1. Numbers outside 0 to 100 are pulled to the nearer end, 250 to 100 and -5 to 0.
  struct Case {
    // A std::string with an explicit length, because one row begins with a NUL byte, where a plain
    // C string would already end.
    std::string text;
    int volume;
    bool muted;
  } cases[] = {
      {"VOLUME=250\r\nMUTED=0\r\n", 100, false},
      {"VOLUME=-5\nMUTED=1\n", 0, true},
      {"VOLUME=loud\r\nMUTED=1\r\n", 80, true},
      {"VOLUME = 50\r\n\tmuted\t= 1 \r\n", 50, true},  // blanks around keys and values, as elsewhere
      {"VOLUME = 5 0\r\n", 80, false},
      {std::string("\x00\xff\x13garbage", 10), 80, false},
      {"", 80, false},
  };
  for (const Case& c : cases) {
    folder.Write("sound.ini", c.text);
    const sound::TSoundSettings s = sound::ReadSettings("sound.ini");
    EXPECT_EQ(s.Volume, c.volume) << c.text;
    EXPECT_EQ(s.Muted, c.muted) << c.text;
  }

  // M writes the file; a folder that cannot be written keeps the choice for the session.
  sound::TSoundBoard board;
  // The last row left sound.ini empty, so the board starts from 80 and unmuted, and the file
  // expected below depends on that row staying last. ToggleMute writes to the path given here.
  board.LoadSettings("sound.ini");
  board.ToggleMute();
  EXPECT_EQ(folder.Read("sound.ini"), "VOLUME=80\r\nMUTED=1\r\n");
  sound::TSoundBoard stranded;
  stranded.LoadSettings("no/such/folder/sound.ini");
  stranded.ToggleMute();
  EXPECT_TRUE(stranded.Settings().Muted);
}

}  // namespace
