/*
 * Pins down when the engine calls a component's hooks and when destroyed objects stop being
 * visible. Probes append "id:event" entries to one shared journal; a test sets up its objects,
 * clears the journal, acts, and compares what was added, so the place of the clear decides what is
 * checked. Where timing of destruction matters, a Ref is watched instead, which turns false once
 * its object is destroyed. The remaining tests cover transforms, component lookup and templates.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "platform/core/probe.h"

using namespace engine;
using testsupport::Journal;
using testsupport::Probe;

namespace {

class Lifecycle : public testsupport::EngineTest {
 protected:
  // Members of this class are destroyed before those of the base, so without the reset j would be
  // gone while the engine was still taking its probes down.
  ~Lifecycle() override { engine_.reset(); }  // probes write to j while they are destroyed
  Journal j;
  Probe* Add(SceneObject* o, const std::string& id) { return o->AddComponent<Probe>(&j, id); }
};

TEST_F(Lifecycle, OrderWithinOneFrame) {
  engine().time().fixedDeltaTime = 1.0f / 60.0f;  // exactly one physics step per frame
  Add(engine().CreateObject("a"), "a");
  // Awake and enable run inside the call that adds the component, before any frame. Start waits
  // for the first frame and comes ahead of every tick.
  EXPECT_EQ(j, (Journal{"a:awake", "a:enable"}));
  j.clear();
  Step();
  EXPECT_EQ(j, (Journal{"a:start", "a:fixed", "a:update", "a:late"}));
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrame) {
  Probe* a = Add(engine().CreateObject("a"), "a");
  Step();
  j.clear();
  bool spawned = false;
  a->onUpdate = [&] {
    // The hook runs every frame; without the guard the second Step would make another b, whose
    // awake would mix with the events of the first.
    if (spawned) return;
    spawned = true;
    Add(engine().CreateObject("b"), "b");
  };
  Step();
  // b wakes and enables at once, but gets no tick in the frame it was made.
  Journal frame1;
  for (auto& s : j)
    if (s.rfind("b:", 0) == 0) frame1.push_back(s);
  EXPECT_EQ(frame1, (Journal{"b:awake", "b:enable"}));
  j.clear();
  Step();
  ASSERT_GE(j.size(), 2u);
  auto first_b = std::find_if(j.begin(), j.end(), [](auto& s) { return s.rfind("b:", 0) == 0; });
  ASSERT_NE(first_b, j.end());
  EXPECT_EQ(*first_b, "b:start");
}

TEST_F(Lifecycle, DeactivatedMidFrameGetsNoFurtherCalls) {
  SceneObject* ob = engine().CreateObject("b");
  // This probe is added before b's, although object b is the older one. a's update has to come
  // first, or b would already have had its own by the time it is switched off.
  Probe* a = Add(engine().CreateObject("a"), "a");
  Add(ob, "b");
  Step();
  a->onUpdate = [&] { ob->SetActive(false); };
  j.clear();
  Step();
  // a's update runs first and switches b off: b gets its disable and nothing after.
  auto count = [&](const std::string& s) { return std::count(j.begin(), j.end(), s); };
  EXPECT_EQ(count("b:disable"), 1);
  EXPECT_EQ(count("b:update"), 0);
  EXPECT_EQ(count("b:late"), 0);
  EXPECT_EQ(count("a:late"), 1);
  j.clear();
  ob->SetActive(true);
  EXPECT_EQ(j, (Journal{"b:enable"}));  // awake and start happen once only
}

TEST_F(Lifecycle, ObjectCreatedInactiveWakesOnFirstActivation) {
  SceneObject* parent = engine().CreateObject("p");
  parent->SetActive(false);
  SceneObject* child = engine().CreateObject("c", parent);
  Add(child, "c");
  Step();
  EXPECT_TRUE(j.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  // activeSelf is the object's own switch and stays on; activeInHierarchy also needs every parent
  // to be active. Awake is held back until the second becomes true.
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(true);
  EXPECT_EQ(j, (Journal{"c:awake", "c:enable"}));
}

TEST_F(Lifecycle, DisabledComponentKeepsObjectActive) {
  SceneObject* o = engine().CreateObject("a");
  Probe* p = Add(o, "a");
  Step();
  p->SetEnabled(false);
  // Cleared after the switch, so that anything disabling writes is left out and only calls made
  // during the frame would show.
  j.clear();
  Step();
  EXPECT_TRUE(j.empty());
  EXPECT_TRUE(o->activeInHierarchy());
}

TEST_F(Lifecycle, DestroyRunsDisableThenDestroyAndFreesAtFrameEnd) {
  SceneObject* o = engine().CreateObject("a");
  SceneObject* child = engine().CreateObject("c", o);
  Add(o, "a");
  Add(child, "c");
  Step();
  Ref<SceneObject> ref(o);
  std::size_t before = engine().objectCount();
  j.clear();
  // No Step follows: the reference goes false, the count drops by two for the object and its
  // child, and the hooks run, all within this call. The child is taken down before its parent.
  engine().Destroy(o);
  EXPECT_FALSE(ref);
  EXPECT_EQ(engine().objectCount(), before - 2);
  EXPECT_EQ(j, (Journal{"c:disable", "c:destroy", "a:disable", "a:destroy"}));
}

TEST_F(Lifecycle, DestroyAfterDelayUsesGameTime) {
  SceneObject* o = engine().CreateObject("a");
  Ref<SceneObject> ref(o);
  engine().Destroy(o, 0.5f);
  // 0.45 s falls short of the 0.5 s delay, and the second spent at time scale 0 adds nothing. The
  // last 0.1 s brings game time to 0.55 s, past the delay.
  StepSeconds(0.45f);
  EXPECT_TRUE(ref);
  engine().time().timeScale = 0;
  StepSeconds(1.0f);
  EXPECT_TRUE(ref);
  engine().time().timeScale = 1;
  StepSeconds(0.1f);
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, FocusReachesActiveComponentsOnly) {
  Add(engine().CreateObject("a"), "a");
  SceneObject* b = engine().CreateObject("b");
  Add(b, "b");
  b->SetActive(false);
  j.clear();
  engine().SetFocus(false);
  engine().SetFocus(true);
  EXPECT_EQ(j, (Journal{"a:blur", "a:focus"}));
}

TEST_F(Lifecycle, HierarchyTransformsAndComponentLookup) {
  SceneObject* p = engine().CreateObject("p");
  p->SetPosition({10, 0, 0});
  p->SetRotation(math::Euler(0, 90, 0));
  SceneObject* c = engine().CreateObject("c", p);
  c->SetLocalPosition({0, 0, 1});  // one unit along the parent's forward, which is +x
  EXPECT_NEAR(c->position().x, 11, 1e-4);
  EXPECT_NEAR(c->position().z, 0, 1e-4);
  c->SetParent(nullptr, true);  // keeps its world pose
  EXPECT_NEAR(c->position().x, 11, 1e-4);
  c->SetParent(p, true);
  EXPECT_NEAR(c->localPosition().z, 1, 1e-4);

  Probe* inChild = Add(c, "c");
  EXPECT_EQ(p->GetComponentInChildren<Probe>(), inChild);
  // The search upward begins with the object itself, so c finds its own probe even later, when its
  // parent has one too. The downward search likewise takes p's own before a child's, and skips
  // inactive objects unless true is passed.
  EXPECT_EQ(c->GetComponentInParent<Probe>(), inChild);
  c->SetActive(false);
  EXPECT_EQ(p->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(p->GetComponentInChildren<Probe>(true), inChild);
  Probe* inParent = Add(p, "p");
  c->SetActive(true);
  EXPECT_EQ(c->GetComponentInParent<Probe>(), inChild);
  EXPECT_EQ(p->GetComponentsInChildren<Probe>().size(), 2u);
  EXPECT_EQ(p->GetComponentInChildren<Probe>(), inParent);
}

TEST_F(Lifecycle, TemplatesBuildFreshTreesAtAPose) {
  // The function runs anew for each Instantiate, so the two crates share no objects. It fills in
  // the root only; the name comes from the template and the pose from the call.
  Template t{"Crate", [&](SceneObject& root) {
               Add(&root, "crate");
               engine().CreateObject("Lid", &root)->SetLocalPosition({0, 1, 0});
             }};
  SceneObject* a = engine().Instantiate(t, {5, 0, 0}, math::Euler(0, 180, 0));
  SceneObject* b = engine().Instantiate(t, {-5, 0, 0}, math::Identity());
  ASSERT_NE(a, b);
  EXPECT_EQ(a->name, "Crate");
  EXPECT_NEAR(a->FindChild("Lid")->position().y, 1, 1e-5);
  EXPECT_NEAR(b->position().x, -5, 1e-5);
  // Compared without its sign, because 180 and -180 degrees are the same heading and rounding may
  // give either.
  EXPECT_NEAR(std::fabs(math::Yaw(a->forward())), 180, 1e-3);
}

}  // namespace

namespace {

// A second copy of a singleton destroys itself as it wakes, the way the game's session objects do.
class SelfDestroying : public Component {
 public:
  void Awake() override { engine().Destroy(&object()); }
};

TEST_F(Lifecycle, ObjectDestroyingItselfInAwakeOutsideAFrameIsFreedSafelyLater) {
  SceneObject* o = engine().CreateObject("copy");
  Ref<SceneObject> ref(o);
  std::size_t before = engine().objectCount();
  // Awake runs inside this call, so the object is already destroyed when the pointer comes back.
  // The pointer may be read until the next Step and not after it, while the Ref and the object
  // count show the loss at once.
  auto* c = o->AddComponent<SelfDestroying>();
  EXPECT_TRUE(c->IsDestroyed());  // still readable: freed only once nothing of it is on the stack
  EXPECT_FALSE(ref);
  EXPECT_EQ(engine().objectCount(), before - 1);
  Step();
  EXPECT_EQ(engine().Find("copy"), nullptr);
}

}  // namespace
