// u4builder: (being built)
#pragma once

#include "u4intf.h"

namespace u4 {}  // namespace u4
