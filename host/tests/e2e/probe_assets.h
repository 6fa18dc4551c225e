#pragma once

#include "lib/asset_table.h"

namespace kelvoran {
// The probe's own page (the files of host/tests/e2e/fixture), embedded like the real page.
const AssetTable& probe_assets();
}
