#include "u4utf8.h"

namespace u4 {}  // namespace u4
