#include "u4builder.h"

namespace u4 {}  // namespace u4
