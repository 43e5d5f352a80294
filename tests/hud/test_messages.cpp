// The banner about the opponent: its three messages, how long each shows, the health fill that follows
// the opponent, and the "destroyed" message holding off the others.
#include <gtest/gtest.h>

#include <functional>

#include "battle/LevelManager.h"
#include "hud/MessageItem.h"
#include "hud/MessageScript.h"
#include "platform/ui/graphic.h"
#include "platform/ui/tween.h"
#include "support/engine_fixture.h"
#include "tanks/GhostTankScript.h"
#include "tanks/Tank.h"

namespace {

using engine::SceneObject;
using ironrace::MessageScript;

// Sets up a banner with an opponent of 200 health and its three objects hidden. The constructor
// runs the first frame, so a test that needs another opponent must change it and then make a
// banner of its own.
class Banner : public testsupport::EngineTest {
 protected:
  Banner() {
    // The battle driver only names the opponent here; its own start is kept from running.
    lm = engine().CreateObject("LevelManager")->AddComponent<ironrace::LevelManager>();
    lm->SetEnabled(false);
    opponent = engine().CreateObject("AITank")->AddComponent<ironrace::Tank>();
    opponent->Health = 200;  // becomes MaxHealth when the tank starts
    lm->EnemyTransform = &opponent->object();

    auto* root = engine().CreateObject("Messages");
    banner = root->AddComponent<MessageScript>();
    banner->Message = Hidden("Message", root);
    banner->ZapEffect = Hidden("ZapEffect", root);
    banner->TankDestoyed = Hidden("TankDestoyed", root);
    Step();  // the opponent is found at the end of the first frame
  }
  // Created inactive, so that finding one active later shows that the banner switched it on.
  SceneObject* Hidden(const char* name, SceneObject* parent) {
    auto* o = engine().CreateObject(name, parent);
    o->SetActive(false);
    return o;
  }
  // Asks the object itself and not the banner's flags, so tests see what the player would see.
  bool Showing() { return banner->Message->activeSelf(); }

  ironrace::LevelManager* lm = nullptr;
  ironrace::Tank* opponent = nullptr;
  MessageScript* banner = nullptr;
};

TEST_F(Banner, EachMessageShowsItsLineForItsTime) {
  struct Case {
    const char* what;
    // The calls capture the fixture by reference and run when their turn comes in the loop, not
    // when the table is built.
    std::function<void()> show;
    const char* text;
    float seconds;
    SceneObject* picture;  // shown with the message
  } cases[] = {
      {"fire", [&] { banner->ShowFireMessage(); }, "Enemy Tank On Fire", 4, nullptr},
      {"zap", [&] { banner->ShowZapMessage(); }, "Enemy Tank Striked", 2, banner->ZapEffect},
      {"destroyed", [&] { banner->DestroyedMessage(); }, "Enemy Tank Destroyed", 4, banner->TankDestoyed},
  };
  // The cases share one banner, so each must leave it cleared for the next. A destroyed flag left
  // set, for instance, would hold back a later fire or zap message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.show();
    EXPECT_TRUE(Showing());
    EXPECT_EQ(banner->MessageText, c.text);
    if (c.picture) {
      EXPECT_TRUE(c.picture->activeSelf());
    }
    // Looks 0.05 s before and 0.05 s after the end: for 4 s that is at 3.95, still showing, and at
    // 4.05, hidden.
    StepSeconds(c.seconds - 0.05f);
    EXPECT_TRUE(Showing());
    StepSeconds(0.1f);
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(banner->messageOn);
    EXPECT_FALSE(banner->healthUpdate);
    EXPECT_FALSE(banner->isDestroyed);
    EXPECT_EQ(banner->Fill, 0);
    if (c.picture) {
      EXPECT_FALSE(c.picture->activeSelf());
    }
  }
}

TEST_F(Banner, TheFillStartsAtTheOpponentsHealthAndFollowsIt) {
  struct Case {
    const char* what;
    std::function<void()> show;
    engine::Color color;
  } cases[] = {
      {"fire", [&] { banner->ShowFireMessage(); }, banner->FireColor},
      {"zap", [&] { banner->ShowZapMessage(); }, banner->ZapColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    opponent->Health = 150;
    c.show();
    // 150 of 200 is 0.75. No frame has run since the message was shown, so the fill starts there
    // at once and does not ease up from 0.
    EXPECT_FLOAT_EQ(banner->Fill, 0.75f);
    EXPECT_EQ(banner->fillColor, c.color);
    opponent->Health = 50;  // the fill eases toward a quarter by the elapsed time per frame
    StepSeconds(1);
    // The target is 50 / 200 = 0.25, a gap of 0.5. Closing 1 / 60 of the gap per frame leaves
    // about 0.37 of it after a second, so the fill is near 0.43, inside the bounds of 0.35 and
    // 0.5.
    EXPECT_LT(banner->Fill, 0.75f - 0.25f);
    EXPECT_GT(banner->Fill, 0.25f + 0.1f);
    StepSeconds(3);
  }
}

TEST_F(Banner, TheGhostTanksShownHealthFillsTheBannerOnline) {
  auto* ghost = engine().CreateObject("GhostTank")->AddComponent<ironrace::GhostTankScript>();
  // Already a share from 0 to 1, so it is taken as the fill directly and not divided by a maximum.
  ghost->shownHealth = 0.4f;
  lm->EnemyTransform = &ghost->object();
  // A new banner is needed, because the fixture's one found the tank in its first frame.
  auto* online = engine().CreateObject("OnlineMessages")->AddComponent<MessageScript>();
  Step();
  online->ShowFireMessage();
  EXPECT_FLOAT_EQ(online->Fill, 0.4f);
  EXPECT_EQ(online->MessageText, "Enemy Tank On Fire");
}

TEST_F(Banner, WhileTheDestroyedMessageShowsTheOthersWait) {
  banner->ShowFireMessage();
  StepSeconds(1);
  banner->DestroyedMessage();
  EXPECT_EQ(banner->MessageText, "Enemy Tank Destroyed");
  StepSeconds(1);
  // Both calls must be dropped outright: the text stays, the zap picture stays off, and the time
  // of the destroyed message is not restarted.
  banner->ShowFireMessage();
  banner->ShowZapMessage();
  EXPECT_EQ(banner->MessageText, "Enemy Tank Destroyed");
  EXPECT_FALSE(banner->ZapEffect->activeSelf());
  // The calls a second ago add nothing: 1 + 2.9 = 3.9 s is still within the 4 s, and 4.1 s is past
  // them.
  StepSeconds(2.9f);  // 4 s after the destroyed message, counted from its own start
  EXPECT_TRUE(Showing());
  StepSeconds(0.2f);
  EXPECT_FALSE(Showing());
  banner->ShowZapMessage();
  EXPECT_EQ(banner->MessageText, "Enemy Tank Striked");
  EXPECT_TRUE(Showing());
}

TEST_F(Banner, ALaterMessageReplacesTheTimeOfTheEarlierOne) {
  banner->ShowFireMessage();
  StepSeconds(1);
  banner->ShowZapMessage();  // 2 s from now, not the fire message's remaining 3 s
  // This is 3.1 s after the fire message, whose own 4 s would still keep the banner up.
  StepSeconds(2.1f);
  EXPECT_FALSE(Showing());
}

TEST_F(Banner, WithoutAnOpponentTheFillIsEmpty) {
  lm->EnemyTransform = nullptr;
  auto* alone = engine().CreateObject("AloneMessages")->AddComponent<MessageScript>();
  Step();
  alone->ShowFireMessage();
  // Both the call that shows the message and the frame update after it have to cope with the
  // missing opponent.
  Step();
  EXPECT_EQ(alone->Fill, 0);
  EXPECT_EQ(alone->MessageText, "Enemy Tank On Fire");
}

}  // namespace

namespace {

// Puts a filled image and a counter on one object, so the counter's progress can be read from the
// image's fillAmount.
class CountDial : public testsupport::EngineTest {
 protected:
  CountDial() {
    auto* o = engine().CreateObject("Dial");
    dial = o->AddComponent<engine::Image>();
    dial->type = engine::ImageType::Filled;
    counter = o->AddComponent<ironrace::TimeCounter>();
  }
  engine::Image* dial = nullptr;
  ironrace::TimeCounter* counter = nullptr;
};

TEST_F(CountDial, CallsBackAfterItsSecondsAndIgnoresASecondStart) {
  int calls = 0, second = 0;
  counter->CountDown(3, [&] { ++calls; });
  EXPECT_TRUE(counter->CountingDown());
  counter->CountDown(1, [&] { ++second; });  // while counting: ignored
  // Halfway through the second second, so the dial is near 0.5 whichever way it sweeps.
  StepSeconds(1.5f);
  EXPECT_GT(dial->fillAmount, 0.3f) << "the dial sweeps within each second";
  EXPECT_LT(dial->fillAmount, 0.7f);
  StepSeconds(1.4f);
  EXPECT_EQ(calls, 0) << "not before three seconds";
  // The steps come to 3.1 s; the check before it was at 2.9 s, just short of the callback.
  StepSeconds(0.2f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(counter->CountingDown());
  EXPECT_FALSE(counter->object().activeSelf()) << "the dial hides when done";
}

TEST_F(CountDial, NothingToCountCallsBackAtOnce) {
  for (int from : {0, -2}) {
    // The end of a count switches the object off, so it is switched on again before the next value
    // is tried.
    counter->object().SetActive(true);
    int calls = 0;
    counter->CountDown(from, [&] { ++calls; });
    // One frame is enough for the callback, and it must have run exactly once, for a negative
    // number just as for zero.
    Step();
    EXPECT_EQ(calls, 1) << from;
    EXPECT_FALSE(counter->CountingDown());
  }
}

TEST_F(CountDial, ABubbleFollowsItsObjectUntilHidden) {
  auto* target = engine().CreateObject("Target");
  target->SetPosition({1000, 0, 0});
  auto* bubble = engine().CreateObject("Bubble")->AddComponent<ironrace::MessageItem>();
  bubble->object().SetActive(false);
  bubble->Show(target);
  EXPECT_TRUE(bubble->object().activeSelf());
  StepSeconds(1.0f);
  EXPECT_NEAR(bubble->object().position().x, ironrace::MessageItem::kFollowSpeed, 20) << "at its speed, not a jump";
  // After 2.5 s in all the bubble must rest on the target, neither short of it nor past it.
  StepSeconds(1.5f);
  EXPECT_NEAR(bubble->object().position().x, 1000, 1e-3f);
  bubble->Hide();
  // Hide switches off the object that was followed as well as the bubble, so callers lose both.
  EXPECT_FALSE(target->activeSelf());
  EXPECT_FALSE(bubble->object().activeSelf());
}

}  // namespace

namespace {

class AnimatedBanner : public Banner {
 protected:
  AnimatedBanner() {
    // The banner pops in when shown; hiding plays it back out before it goes.
    anim = banner->Message->AddComponent<engine::UITransform>();
    anim->AutoStart = false;
    // The animation starts whenever the message object is activated, so it plays again for each
    // showing and not just once when the scene starts.
    anim->StartOnEnable = true;
    engine::TransformElement grow;
    grow.Type = engine::TransformType::Scale;
    grow.StartValue = {0.2f, 0.2f, 1, 0};
    grow.FinishValue = {1, 1, 1, 0};
    grow.Duration = 0.4f;
    anim->Elements.push_back(grow);
    banner->MessageAnim = anim;  // the banner found its animations when it started; this one came later
  }
  engine::UITransform* anim = nullptr;
};

TEST_F(AnimatedBanner, PlaysOutBeforeItHidesAndANewMessageKeepsIt) {
  banner->ShowZapMessage();
  // The 2 s are over and the playback of 0.4 s is 0.05 s in, so the banner is still there but
  // already below full size.
  StepSeconds(2.05f);
  EXPECT_TRUE(Showing()) << "the timer ran out; the banner plays back out first";
  EXPECT_LT(banner->Message->localScale().x, 1.0f);
  StepSeconds(0.5f);
  EXPECT_FALSE(Showing());

  banner->ShowZapMessage();
  // 0.1 s into the playback, so the next message arrives while a hide is still pending.
  StepSeconds(2.1f);
  banner->ShowFireMessage();  // while it plays out
  // Longer than what was left of the playback, so a hide that had not been cancelled would have
  // taken effect, and still well within the fire message's 4 s.
  StepSeconds(1.0f);
  EXPECT_TRUE(Showing()) << "the new message keeps the banner";
  EXPECT_FLOAT_EQ(banner->Message->localScale().x, 1.0f) << "and brings it back in whole";
  EXPECT_EQ(banner->MessageText, "Enemy Tank On Fire");
}

}  // namespace
