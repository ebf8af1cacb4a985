#include "u4str.h"

namespace u4 {}  // namespace u4
