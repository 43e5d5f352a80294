/*
 * Checks that scheduled notifications are stored in a file, come due by the clock and are handed
 * out once. Tests build one DesktopNotifications after another on the same path, so what a later
 * one sees must have come from the file. Time stands still until a test moves `now`, which
 * existing objects notice through the clock callback. Delivery is asked for directly with
 * DeliverDue or, once attached to the engine, happens during a frame.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/services/desktop_notifications.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

class DesktopNotificationsTest : public testsupport::EngineTest {
 protected:
  std::filesystem::path File() const { return data_.path() / "notifications.json"; }
  // Captures the fixture rather than a copy of the time, so advancing `now` also moves the clock
  // of objects already built.
  DesktopNotifications::Clock Clock() {
    return [this] { return now; };
  }
  std::chrono::sys_seconds now{std::chrono::seconds(1'700'000'000)};
};

TEST_F(DesktopNotificationsTest, TheScheduleOutlivesTheRunAndFiresWhenDue) {
  {
    DesktopNotifications n(File(), Clock());
    n.Schedule({"Chest Ready", "Open me", 3h});
    n.Schedule({"Climb to the top", "Come back", 48h});
    n.Schedule({"Late", "Negative delay counts as now", -5s});
  }
  // The first object is gone by now, so these three entries can only come from the file.
  DesktopNotifications reloaded(File(), Clock());
  ASSERT_EQ(reloaded.pending().size(), 3u);
  EXPECT_EQ(reloaded.pending()[0].fireAt, now + 3h);
  EXPECT_EQ(reloaded.pending()[0].colour, "#FFFFFF");

  // A delay of -5 s is due at once, while 3 h and 48 h still lie ahead.
  EXPECT_EQ(reloaded.DeliverDue().size(), 1u);  // the late one
  // One second short of the chest's 3 h; the next second reaches the fire time exactly, and that
  // already counts as due.
  now += 3h - 1s;
  EXPECT_TRUE(reloaded.DeliverDue().empty());
  now += 1s;
  const auto due = reloaded.DeliverDue();
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].title, "Chest Ready");
  EXPECT_TRUE(log_.Contains("Notification: Chest Ready - Open me"));
  // Deliveries are written back too: of the three entries a fresh object finds just the 48 h one.
  EXPECT_EQ(DesktopNotifications(File(), Clock()).pending().size(), 1u);
}

TEST_F(DesktopNotificationsTest, CancelAllEmptiesTheStoredSchedule) {
  DesktopNotifications n(File(), Clock());
  n.Schedule({"A", "a", 1h});
  n.CancelAll();
  EXPECT_TRUE(n.pending().empty());
  EXPECT_TRUE(DesktopNotifications(File(), Clock()).pending().empty());
}

TEST_F(DesktopNotificationsTest, AnUnreadableFileStartsEmptyWithAWarning) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next line reads it.
  std::ofstream(File()) << "{ not json";
  DesktopNotifications n(File(), Clock());
  EXPECT_TRUE(n.pending().empty());
  EXPECT_TRUE(log_.Contains("is unreadable"));
  // An unreadable file does not block later use: scheduling replaces it with one that loads again.
  n.Schedule({"A", "a", 1h});
  EXPECT_EQ(DesktopNotifications(File(), Clock()).pending().size(), 1u);
}

// The schedule only ever holds whole seconds; 1e300 would not fit them (the cast is undefined).
TEST_F(DesktopNotificationsTest, AFireTimeThatIsNotWholeSecondsMakesTheScheduleUnreadable) {
  for (const char* fireAt : {"1e300", "-1e300", "1.5", "\"soon\"", "null"}) {
    SCOPED_TRACE(fireAt);
    // The value is pasted in as raw JSON, so "\"soon\"" becomes a string and null a literal. The
    // rest of the document is well formed, which leaves fireAt as the one reason to reject it.
    std::ofstream(File()) << R"({"pending": [{"title": "A", "text": "a", "fireAt": )" << fireAt << "}]}";
    log_.Clear();
    EXPECT_TRUE(DesktopNotifications(File(), Clock()).pending().empty());
    EXPECT_TRUE(log_.Contains("is unreadable"));
  }
}

TEST_F(DesktopNotificationsTest, AttachedToTheEngineItDeliversFromTheFrame) {
  DesktopNotifications n({}, Clock());
  n.Attach(engine());
  n.Schedule({"Now", "due at once", 0s});
  // Nothing here calls DeliverDue, so the attached engine's frame has to do it.
  Step();
  EXPECT_TRUE(n.pending().empty());
  EXPECT_TRUE(log_.Contains("Notification: Now - due at once"));
}

}  // namespace
}  // namespace engine
