// The database schema, brought up to date at start, and the title data and catalog seeded from content/.
#pragma once

#include <climits>

#include "db.h"
#include "platform/services/content_files.h"

namespace ironrace::backend {

// Applies every migration the database lacks, each in its own transaction; safe when several
// processes start at once. Returns the schema version reached. `upTo` stops at an older version (for the
// tests of a migration).
int Migrate(Database& db, int upTo = INT_MAX);
// Replaces the stored title data and catalog with the content's, in one transaction.
void SeedContent(Database& db, const engine::BackendContent& content);

}  // namespace ironrace::backend
