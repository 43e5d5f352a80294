// A line of the HUD: the text the game wrote and the widget that shows it. A HUD built without looks
// (a test's, or a headless one stripped down) has no widget; the text is kept all the same.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/ui/text.h"

namespace ironrace {

class HudText {
 public:
  engine::Text* widget = nullptr;

  HudText& operator=(std::string text) {
    value_ = std::move(text);
    if (widget) widget->text = value_;
    return *this;
  }
  HudText& operator=(const char* text) { return *this = std::string(text ? text : ""); }
  const std::string& str() const { return value_; }
  operator const std::string&() const { return value_; }
  bool empty() const { return value_.empty(); }

  friend bool operator==(const HudText& a, std::string_view b) { return a.value_ == b; }
  friend std::ostream& operator<<(std::ostream& os, const HudText& t) { return os << t.value_; }

 private:
  std::string value_;
};

}  // namespace ironrace
