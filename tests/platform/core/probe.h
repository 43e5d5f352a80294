// A component that records every lifecycle call it gets, into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace testsupport {

using Journal = std::vector<std::string>;

// The journal is borrowed and must outlive the probe, because OnDestroy still writes to it.
// Several probes can share one journal, which then shows their calls in order.
class Probe : public engine::Component {
 public:
  Probe(Journal* j, std::string id) : j_(j), id_(std::move(id)) {}
  void Awake() override { Note("awake"); }
  void OnEnable() override { Note("enable"); }
  void Start() override { Note("start"); }
  void FixedUpdate() override { Note("fixed"); }
  void Update() override {
    Note("update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void OnApplicationFocus(bool f) override { Note(f ? "focus" : "blur"); }
  // Optional hook that lets a test act in the middle of a frame; it runs after "update" is noted.
  std::function<void()> onUpdate;

 private:
  // Entries read like "p:destroy".
  void Note(const char* what) { j_->push_back(id_ + ":" + what); }
  Journal* j_;
  std::string id_;
};

}  // namespace testsupport
