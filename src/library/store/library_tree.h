#pragma once
// The sidebar tree of browser sources lives with the browsing model.
#include "library/browse/library_tree_rows.h"
