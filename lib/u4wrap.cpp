#include "u4wrap.h"

namespace u4 {}  // namespace u4
