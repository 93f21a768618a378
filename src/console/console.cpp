#include "console/console.h"

namespace console {
void Close() {}
} // namespace console
