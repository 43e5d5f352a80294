// The game's records read and written through field tables (platform/core/json_fields.h): one table per
// record names every key once, with the values tuning and title data may hold.
#pragma once

#include "platform/core/json_fields.h"

namespace ironrace {
namespace json_read = engine::json_fields;
}  // namespace ironrace
