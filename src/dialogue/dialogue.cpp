#include "dialogue/dialogue.h"

namespace dialogue {
void ReadProblem() {}
int Run() { return 0; }
} // namespace dialogue
