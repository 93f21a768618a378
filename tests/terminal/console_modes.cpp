// Runs a program in the same console and shows the console's input and
// output modes and code pages before and after it, and its exit code:
//   console_modes PROGRAM [KEYS]
// For the console tests under wine, where one console lives only as long as
// the wine process that opened it. This one outlives a break: its own
// handler takes Ctrl-C and Ctrl-Break and does nothing.
//
// KEYS are put in the console's input as key events before the program
// starts, for keys the terminal cannot send through wine: "^" and a letter
// is that Ctrl-key (^Z; ^H is Backspace, ^M Enter), any other character
// itself.

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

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

// One key going down and up.
void Type(WORD virtual_key, wchar_t code, DWORD modifiers) {
  INPUT_RECORD records[2]{};
  for (int k = 0; k < 2; ++k) {
    records[k].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[k].Event.KeyEvent;
    key.bKeyDown = k == 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtual_key;
    key.uChar.UnicodeChar = code;
    key.dwControlKeyState = modifiers;
  }
  DWORD written = 0;
  ::WriteConsoleInputW(::GetStdHandle(STD_INPUT_HANDLE), records, 2, &written);
}

void TypeKeys(const char* keys) {
  for (std::size_t i = 0; keys[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(keys[i]);
    if (c == '^' && std::isupper(static_cast<unsigned char>(keys[i + 1])) != 0) {
      const auto letter = static_cast<unsigned char>(keys[++i]);
      const WORD virtual_key = letter == 'H' ? VK_BACK : letter == 'M' ? VK_RETURN : letter;
      Type(virtual_key, static_cast<wchar_t>(letter - '@'),
           letter == 'H' || letter == 'M' ? 0 : LEFT_CTRL_PRESSED);
    } else {
      Type(static_cast<WORD>(std::toupper(c)), static_cast<wchar_t>(c), 0);
    }
  }
}

BOOL WINAPI Outlive(DWORD) { return TRUE; }

} // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  ::SetConsoleCtrlHandler(Outlive, TRUE);
  ShowModes();
  if (argc == 3) TypeKeys(argv[2]);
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
