// The fuzz targets' support lives with the tests' (tests/support).
#pragma once

#include "u4test_fuzz.h"
#include "u4test_models.h"
