#include "console/console.h"
#include "dialogue/dialogue.h"

int main() { console::EndProgram(dialogue::Run()); }
