#include "dialogue/dialogue.h"
#include "report/runtime_error.h"

int main() { report::EndProgram(dialogue::Run()); }
