#pragma once
// The application's track value lives with the browsing model, which builds rows from it.
#include "library/browse/library_track.h"
