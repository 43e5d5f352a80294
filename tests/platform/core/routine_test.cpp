/*
 * Checks when coroutine routines and named delayed calls resume, and what ends them. Runner
 * supplies both: its routines count their progress in reached or in a caller's marks, and its
 * registered calls append to a list. Tests start work on a Runner, advance the engine by frames or
 * seconds, then compare those counts. The two kinds of work differ on deactivation, which ends a
 * routine for good but leaves a scheduled call pending.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

// Runs routines on demand and counts how far each got.
class Runner : public Component {
 public:
  int reached = 0;
  std::vector<std::string> calls;
  // Schedule finds a call by its registered name, so both must be registered before a test
  // schedules them. Ping also records the game time at which it fired.
  void Awake() override {
    RegisterCall("Ping", [this] { calls.push_back("Ping@" + std::to_string(GetTime().time)); });
    RegisterCall("Pong", [this] { calls.push_back("Pong"); });
  }
  template <class W>
  Routine WaitOnce(W w) {
    co_await w;
    ++reached;
  }
  // Never finishes by itself, so it shows whether something else ended it.
  Routine Loop(float every) {
    for (;;) {
      co_await WaitSeconds(every);
      ++reached;
    }
  }
  // Adds 1 before its wait and 10 after it, so the sum in marks tells how far the nesting got.
  Routine Child(int* marks) {
    *marks += 1;
    co_await NextFrame();
    *marks += 10;
  }
  Routine Parent(int* marks) {
    co_await Child(marks);
    co_await Child(marks);
    *marks += 100;
  }
};

class Routines : public testsupport::EngineTest {
 protected:
  Runner* r = engine().CreateObject("runner")->AddComponent<Runner>();
};

struct WaitCase {
  const char* name;
  std::function<Routine(Runner&)> start;
  float scale;
  int framesToResume;  // frames after the start until it resumes; -1: never within 120 frames
};

// At scale 0, waits on game time or physics steps never resume, while real-time and frame waits
// do. With 1/60 s frames, 0.5 s is 30 frames; one frame is shorter than a 0.02 s physics step, so
// that wait needs two.
TEST_F(Routines, EveryWaitKindUnderTimeScaleZeroAndOne) {
  const WaitCase cases[] = {
      {"seconds@1", [](Runner& r) { return r.WaitOnce(WaitSeconds(0.5f)); }, 1, 30},
      {"seconds@0", [](Runner& r) { return r.WaitOnce(WaitSeconds(0.5f)); }, 0, -1},
      {"real@1", [](Runner& r) { return r.WaitOnce(WaitRealSeconds(0.5f)); }, 1, 30},
      {"real@0", [](Runner& r) { return r.WaitOnce(WaitRealSeconds(0.5f)); }, 0, 30},
      {"frame@1", [](Runner& r) { return r.WaitOnce(NextFrame()); }, 1, 1},
      {"frame@0", [](Runner& r) { return r.WaitOnce(NextFrame()); }, 0, 1},
      {"endOfFrame@1", [](Runner& r) { return r.WaitOnce(WaitEndOfFrame()); }, 1, 1},
      {"endOfFrame@0", [](Runner& r) { return r.WaitOnce(WaitEndOfFrame()); }, 0, 1},
      {"until@1", [](Runner& r) { return r.WaitOnce(WaitUntil([] { return GetTime().time >= 0.25; })); }, 1, 15},
      {"physics@1", [](Runner& r) { return r.WaitOnce(WaitForPhysicsStep()); }, 1, 2},  // 0.02 s step, 1/60 s frames
      {"physics@0", [](Runner& r) { return r.WaitOnce(WaitForPhysicsStep()); }, 0, -1},
      {"until@0", [](Runner& r) { return r.WaitOnce(WaitUntil([] { return GetTime().frameCount >= 5; })); }, 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old engine is destroyed before the next is built, so the two never overlap and each case
    // starts from time zero. The fixture's r belonged to the old engine, hence the local run.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    Runner* run = engine().CreateObject("runner")->AddComponent<Runner>();
    engine().time().timeScale = c.scale;
    run->StartRoutine(c.start(*run));
    int resumedAt = -1;
    for (int f = 1; f <= 120 && resumedAt < 0; ++f) {
      Step();
      if (run->reached) resumedAt = f;
    }
    EXPECT_EQ(resumedAt, c.framesToResume);
  }
}

TEST_F(Routines, EndWithDeactivationAndDestruction) {
  r->StartRoutine(r->Loop(0.1f));
  // Wakes near 0.1, 0.2 and 0.3 s; stopping at 0.35 keeps clear of a frame boundary.
  StepSeconds(0.35f);
  EXPECT_EQ(r->reached, 3);
  r->object().SetActive(false);
  EXPECT_EQ(engine().runningRoutines(), 0u);
  r->object().SetActive(true);
  StepSeconds(0.5f);
  EXPECT_EQ(r->reached, 3);  // reactivation does not bring it back

  r->StartRoutine(r->Loop(0.1f));
  engine().Destroy(&r->object());
  Step();
  EXPECT_EQ(engine().runningRoutines(), 0u);
}

TEST_F(Routines, InactiveObjectCannotStartOne) {
  r->object().SetActive(false);
  // An id of 0 means that no routine was started.
  EXPECT_EQ(r->StartRoutine(r->Loop(0.1f)), 0u);
  EXPECT_TRUE(log_.Contains("inactive"));
}

TEST_F(Routines, NestedRoutinesRunInOrderAndStopTogether) {
  int marks = 0;
  RoutineId id = r->StartRoutine(r->Parent(&marks));
  EXPECT_EQ(marks, 1);  // runs at once up to the first wait
  Step();
  // The first child resumes (1 + 10 = 11) and the parent goes straight on to the second child in
  // the same frame, which adds 1. The next step adds 10 and then the parent's 100, giving 122.
  EXPECT_EQ(marks, 12);
  Step();
  EXPECT_EQ(marks, 122);
  int other = 0;
  id = r->StartRoutine(r->Parent(&other));
  // Stopping the parent must also stop the child it waits on; otherwise the child's 10 would show
  // up in other.
  r->StopRoutine(id);
  Step(3);
  EXPECT_EQ(other, 1);
}

TEST_F(Routines, LaterScheduleDoesNotCancelEarlier) {
  r->Schedule("Ping", 1.0f);
  StepSeconds(0.5f);
  r->Schedule("Ping", 1.0f);  // due at 1.5
  // Runs to 2.5 s, well past both due times, so a call that fired twice would be counted.
  StepSeconds(2.0f);
  ASSERT_EQ(r->calls.size(), 2u);
  EXPECT_TRUE(r->calls[0].rfind("Ping@1.0", 0) == 0) << r->calls[0];
  EXPECT_TRUE(r->calls[1].rfind("Ping@1.5", 0) == 0) << r->calls[1];
}

TEST_F(Routines, SchedulesFireWhileInactiveButNotAfterDestroyOrCancel) {
  r->Schedule("Ping", 0.2f);
  r->Schedule("Pong", 0.2f);
  r->CancelSchedule("Pong");
  r->object().SetActive(false);
  StepSeconds(0.3f);
  // Only Ping fired: Pong was cancelled, and being inactive does not hold a schedule back.
  EXPECT_EQ(r->calls.size(), 1u);
  r->Schedule("Ping", 0.2f);
  r->Schedule("Pong", 0.2f);
  r->CancelAllSchedules();
  EXPECT_FALSE(r->IsScheduled("Ping"));
  StepSeconds(0.3f);
  EXPECT_EQ(r->calls.size(), 1u);

  Runner* other = engine().CreateObject("other")->AddComponent<Runner>();
  other->Schedule("Ping", 0.1f);
  engine().Destroy(&other->object());
  StepSeconds(0.3f);  // must not call into a freed component
  r->Schedule("NoSuchCall", 0.1f);
  EXPECT_TRUE(log_.Contains("no call named 'NoSuchCall'"));
}

TEST_F(Routines, SchedulesFreezeAtTimeScaleZero) {
  r->Schedule("Ping", 0.1f);
  engine().time().timeScale = 0;
  StepSeconds(1.0f);
  EXPECT_TRUE(r->calls.empty());
  engine().time().timeScale = 1;
  // No game time passed while frozen, so the full 0.1 s delay is still to run.
  StepSeconds(0.2f);
  EXPECT_EQ(r->calls.size(), 1u);
}

}  // namespace
