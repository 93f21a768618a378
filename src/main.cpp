#include "dialogue/dialogue.h"

int main() { return dialogue::Run(); }
