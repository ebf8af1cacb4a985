#include "u4case.h"

namespace u4 {}  // namespace u4
