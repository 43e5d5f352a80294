/*
 * Checks scene loading, what survives it, and work posted from another thread. The fixture
 * registers two small scenes by build index, and tests load them and look for objects by name. A
 * load requested between frames takes effect at once, one requested during a frame waits for its
 * end, and an asynchronous one completes over later steps.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "platform/core/probe.h"

using namespace engine;

namespace {

// Adds one tick per frame through a pointer into the test, so the count can still be read after
// the component is destroyed.
class Ticker : public Component {
 public:
  int* ticks;
  explicit Ticker(int* t) : ticks(t) {}
  Routine Forever() {
    for (;;) {
      co_await NextFrame();
      ++*ticks;
    }
  }
};

class Manager : public SceneSingleton<Manager> {};

class Scenes : public testsupport::EngineTest {
 protected:
  // Members of this class die before those of the base, so the engine is shut down here while j
  // still exists; probes write to it when they are destroyed.
  ~Scenes() override { engine_.reset(); }
  testsupport::Journal j;
  Scenes() {
    engine().RegisterScene(0, "Splash", [](Engine& e) { e.CreateObject("SplashThing"); });
    engine().RegisterScene(1, "Menu", [](Engine& e) {
      e.CreateObject("MenuThing");
      e.CreateObject("Manager")->AddComponent<Manager>();
    });
  }
};

TEST_F(Scenes, LoadKeepsOnlySurvivorsAndEndsTheRest) {
  engine().LoadScene(0);
  SceneObject* keeper = engine().CreateObject("Keeper");
  SceneObject* keeperChild = engine().CreateObject("KeeperChild", keeper);
  // Marking the parent is enough to keep its child, whose routine also goes on running across the
  // load.
  engine().DontDestroyOnLoad(keeper);
  int survivorTicks = 0, goneTicks = 0;
  auto* t1 = keeperChild->AddComponent<Ticker>(&survivorTicks);
  t1->StartRoutine(t1->Forever());
  SceneObject* gone = engine().CreateObject("Gone");
  auto* t2 = gone->AddComponent<Ticker>(&goneTicks);
  t2->StartRoutine(t2->Forever());
  t2->Schedule("none", 0);  // logged, ignored
  Step(2);

  engine().LoadScene(1);
  EXPECT_EQ(engine().activeScene(), 1);
  EXPECT_EQ(engine().Find("SplashThing"), nullptr);
  EXPECT_EQ(engine().Find("Gone"), nullptr);
  EXPECT_NE(engine().Find("KeeperChild"), nullptr);
  EXPECT_NE(engine().Find("MenuThing"), nullptr);
  Step(3);
  // Two steps before the load and three after: the destroyed ticker stays at 2, the survivor
  // reaches 5.
  EXPECT_EQ(goneTicks, 2);
  EXPECT_EQ(survivorTicks, 5);
}

TEST_F(Scenes, LoadDuringAFrameHappensAtItsEnd) {
  engine().LoadScene(0);
  auto* p = engine().CreateObject("p")->AddComponent<testsupport::Probe>(&j, "p");
  p->onUpdate = [&] { engine().LoadScene(1); };
  Step();
  // The probe goes with the old scene, so its destruction is the last entry.
  EXPECT_EQ(j.back(), "p:destroy");
  EXPECT_NE(std::find(j.begin(), j.end(), "p:late"), j.end());  // the frame finished first
  EXPECT_EQ(engine().activeScene(), 1);
}

TEST_F(Scenes, SingletonResetsWithItsScene) {
  engine().LoadScene(1);
  ASSERT_NE(Manager::Instance(), nullptr);
  engine().LoadScene(0);
  // Scene 0 has no Manager, so the instance must read as null and not point at the destroyed one.
  EXPECT_EQ(Manager::Instance(), nullptr);
}

TEST_F(Scenes, AsyncLoadReportsProgressThenCompletes) {
  engine().LoadScene(0);
  auto op = engine().LoadSceneAsync(1);
  bool completed = false;
  op->OnCompleted([&] { completed = true; });
  EXPECT_FALSE(op->isDone());
  Step();
  EXPECT_GT(op->progress(), 0.0f);
  // The first step only makes progress; the old scene stays active until the second.
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(engine().activeScene(), 0);
  Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_EQ(engine().activeScene(), 1);
}

TEST_F(Scenes, UnknownBuildIndexIsAnErrorAndChangesNothing) {
  engine().LoadScene(0);
  engine().LoadScene(7);
  EXPECT_EQ(engine().activeScene(), 0);
  EXPECT_NE(engine().Find("SplashThing"), nullptr);
  EXPECT_TRUE(log_.Contains("no scene with build index 7"));
  // A failed asynchronous load still returns an operation, already done, so a caller waiting on it
  // isn't left hanging.
  EXPECT_TRUE(engine().LoadSceneAsync(9)->isDone());
}

TEST_F(Scenes, PostedWorkRunsOnTheMainThreadNextFrame) {
  int ran = 0;
  std::thread t([&] { engine().Post([&] { ++ran; }); });
  // After the join the work is certainly queued, so ran staying 0 shows that Post did not run it
  // on the calling thread.
  t.join();
  EXPECT_EQ(ran, 0);
  Step();
  EXPECT_EQ(ran, 1);
}

}  // namespace
