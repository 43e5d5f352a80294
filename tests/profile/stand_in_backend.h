// The stand-in backend serving the shipped content, the one a player meets when no server is set up.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/content.h"
#include "platform/services/content_files.h"
#include "platform/services/local_backend.h"

namespace testsupport {

// Content that cannot be read fails the test and leaves a backend without title data or catalog.
inline std::unique_ptr<engine::LocalBackend> ShippedStandIn(engine::Engine& e) {
  auto content = engine::LoadBackendContent(engine::ContentDirectory());
  EXPECT_TRUE(content) << content.error;
  return std::make_unique<engine::LocalBackend>(e, content ? std::move(*content.content) : engine::BackendContent{});
}

}  // namespace testsupport
