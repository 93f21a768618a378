// Runs a program in the same console and shows the console's input and
// output modes and code pages before and after it, and its exit code:
//   console_modes PROGRAM
// For the console tests under wine, where one console lives only as long as
// the wine process that opened it. This one outlives a break: its own
// handler takes Ctrl-C and Ctrl-Break and does nothing.

#include <windows.h>

#include <cstdio>

namespace {

void ShowModes() {
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &input_mode);
  ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &output_mode);
  std::printf("modes %04lx %04lx, code pages %u %u\n", input_mode, output_mode, ::GetConsoleCP(),
              ::GetConsoleOutputCP());
  std::fflush(stdout);
}

BOOL WINAPI Outlive(DWORD) { return TRUE; }

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ::SetConsoleCtrlHandler(Outlive, TRUE);
  ShowModes();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, argv[1], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
    return 3;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ShowModes();
  std::printf("exit %lu\n", code);
  return static_cast<int>(code);
}
