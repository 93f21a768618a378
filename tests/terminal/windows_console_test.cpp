// The Windows standard handles on a console and pipes of the test's own
// (a fake of the system's calls), where a real console does what wine's
// does not: a read that gives nothing at Ctrl-C before the break's handler
// runs, a character carried by Alt going up, a key that repeats, a width
// that changes, a console that keeps its wrap waiting at the last column;
// and pipes that are empty, closed or stalled. The whole terminal runs on
// them, the break raised from a thread of its own as the system's handler
// is, once the program waits where the test says.

#include <windows.h>

#include <cstddef>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/console_system.h"
#include "report/end.h"
#include "terminal/terminal.h"

namespace {

HANDLE const kInput = reinterpret_cast<HANDLE>(0x10);
HANDLE const kOutput = reinterpret_cast<HANDLE>(0x20);
HANDLE const kError = reinterpret_cast<HANDLE>(0x30);

std::string Utf8(const std::u16string& text) {
  std::string bytes;
  for (const char16_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

// The console and the standard handles as the test sets them up. Standard
// input is the console, a pipe or a file; standard output the console or a
// pipe. The console's screen wraps at once, or waits at the last column
// where it keeps escape sequences on.
class FakeConsole final : public platform::ConsoleSystem {
 public:
  enum class Is { kConsole, kPipe, kFile };
  Is input = Is::kConsole;
  Is output = Is::kConsole;
  // Standard error is the console too (otherwise a pipe).
  bool error_console = false;
  // The console will not turn escape sequences off.
  bool keeps_escapes = false;

  // Console input: key events (each with the screen's width from then on,
  // where it is not 0) and the results of reads as text (an empty one:
  // nothing read, as at Ctrl-C).
  struct Event {
    INPUT_RECORD record;
    SHORT width;
  };
  std::deque<Event> events;
  std::deque<std::u16string> text_reads;
  // A pipe's or a file's bytes; a pipe's writer may have closed it, and it
  // may not be looked into.
  std::string bytes;
  bool closed = false;
  bool peek_fails = false;
  std::size_t peeks = 0;
  // Standard output as a pipe: what was written, and a reader that has
  // stalled (a write waits until it is cut short).
  std::string out;
  bool stalled = false;

  // The screen.
  SHORT width = 20;
  std::vector<std::u16string> rows{std::u16string(200, u' ')};
  SHORT x = 0;
  SHORT y = 0;
  bool wrap_pending = false;
  DWORD output_mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  DWORD input_mode = 0x1f7;
  bool ignored_break_cleared = false;
  int cancels = 0;
  // The break, raised on a thread of its own as the system's handler is,
  // when the program goes into its `break_at_wait`-th wait in the system
  // from here (a read or write that waits until it is cut short, a wait for
  // the console's keys, for the pipe or for the break itself); 0: none comes.
  // Once it is raised the program's waits last until it has come, however
  // long that thread takes to start: on a real console it has come by then.
  int break_at_wait = 0;
  // Everything shown in the console and written to standard error, in the
  // order it came, and the console's writes.
  std::string log;
  int console_writes = 0;

  explicit FakeConsole(Is input_is = Is::kConsole, Is output_is = Is::kConsole)
      : input(input_is), output(output_is),
        cancelled_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~FakeConsole() {
    JoinBreak();
    ::CloseHandle(cancelled_);
  }
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  void Key(WORD virtual_key, char16_t code, bool down = true, WORD repeats = 1, DWORD state = 0,
           SHORT new_width = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down ? TRUE : FALSE;
    key.wRepeatCount = repeats;
    key.wVirtualKeyCode = virtual_key;
    key.uChar.UnicodeChar = static_cast<WCHAR>(code);
    key.dwControlKeyState = state;
    events.push_back({record, new_width});
  }
  void Type(const std::u16string& text) {
    for (const char16_t c : text) {
      Key(0, c);
      Key(0, c, false);
    }
  }

  // The screen's rows from `first`, trailing blanks cut.
  std::vector<std::string> Rows(std::size_t first, std::size_t count) const {
    std::vector<std::string> shown;
    for (std::size_t r = first; r < first + count && r < rows.size(); ++r) {
      std::u16string row = rows[r].substr(0, static_cast<std::size_t>(width));
      while (!row.empty() && row.back() == u' ') row.pop_back();
      shown.push_back(Utf8(row));
    }
    return shown;
  }

  HANDLE StandardHandle(DWORD which) override {
    return which == STD_INPUT_HANDLE ? kInput : which == STD_OUTPUT_HANDLE ? kOutput : kError;
  }
  BOOL GetMode(HANDLE handle, DWORD* mode) override {
    if (handle == kInput && input == Is::kConsole) return *mode = input_mode, TRUE;
    if (handle == kOutput && output == Is::kConsole) return *mode = output_mode, TRUE;
    if (handle == kError && error_console) return *mode = output_mode, TRUE;
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BOOL SetMode(HANDLE handle, DWORD mode) override {
    if (handle == kInput) input_mode = mode;
    if (handle == kOutput)
      output_mode = keeps_escapes ? mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING : mode;
    return TRUE;
  }
  DWORD FileType(HANDLE handle) override {
    if (handle != kInput) return FILE_TYPE_PIPE;
    return input == Is::kPipe   ? FILE_TYPE_PIPE
           : input == Is::kFile ? FILE_TYPE_DISK
                                : FILE_TYPE_CHAR;
  }
  UINT CodePage(bool) override { return 437; }
  void SetCodePage(bool, UINT) override {}
  void ClearIgnoredBreak() override { ignored_break_cleared = true; }
  void TakeBreaks(PHANDLER_ROUTINE) override {}
  BOOL ReadBytes(HANDLE, char* into, DWORD most, DWORD* got) override {
    *got = 0;
    if (bytes.empty() && input == Is::kPipe) {
      if (closed) return ::SetLastError(ERROR_BROKEN_PIPE), FALSE;
      return AwaitCancel();
    }
    const std::size_t n = bytes.size() < most ? bytes.size() : most;
    bytes.copy(into, n);
    bytes.erase(0, n);
    *got = static_cast<DWORD>(n);
    return TRUE;
  }
  BOOL ReadText(HANDLE, wchar_t* into, DWORD most, DWORD* got) override {
    *got = 0;
    if (text_reads.empty()) return AwaitCancel();
    std::u16string& next = text_reads.front();
    const std::size_t n = next.size() < most ? next.size() : most;
    next.copy(reinterpret_cast<char16_t*>(into), n);
    *got = static_cast<DWORD>(n);
    if (n == next.size())
      text_reads.pop_front();
    else
      next.erase(0, n);
    return TRUE;
  }
  BOOL PeekPipe(HANDLE, DWORD* ready) override {
    ++peeks;
    if (peek_fails) return ::SetLastError(ERROR_ACCESS_DENIED), FALSE;
    if (bytes.empty() && closed) return ::SetLastError(ERROR_BROKEN_PIPE), FALSE;
    *ready = static_cast<DWORD>(bytes.size());
    return TRUE;
  }
  BOOL ReadEvents(HANDLE, INPUT_RECORD* into, DWORD, DWORD* got) override {
    *got = 0;
    if (events.empty()) return AwaitCancel();
    *into = events.front().record;
    if (events.front().width != 0) width = events.front().width;
    events.pop_front();
    *got = 1;
    return TRUE;
  }
  DWORD WaitForAny(DWORD count, const HANDLE* handles, DWORD timeout_ms) override {
    // The console's input is ready while it has events; the others are the
    // program's own events.
    std::vector<HANDLE> own;
    for (DWORD k = 0; k < count; ++k) {
      if (handles[k] == kInput) {
        if (!events.empty()) return WAIT_OBJECT_0 + k;
      } else {
        own.push_back(handles[k]);
      }
    }
    if (own.empty()) return WAIT_TIMEOUT;
    Waits();
    // A wait without end that nothing ends is the program's fault here.
    const DWORD limit = break_raised_ ? kSurelyMs : timeout_ms == INFINITE ? 5000 : timeout_ms;
    const DWORD waited =
        ::WaitForMultipleObjects(static_cast<DWORD>(own.size()), own.data(), FALSE, limit);
    if (waited == WAIT_TIMEOUT && timeout_ms == INFINITE) {
      ADD_FAILURE() << "waited for input that never comes";
      return WAIT_FAILED;
    }
    return waited;
  }
  BOOL WriteBytes(HANDLE handle, const char* data, DWORD length, DWORD* written) override {
    *written = 0;
    if (handle == kOutput && stalled) {
      stalled = false; // cut short once; the reader goes on after that
      return AwaitCancel();
    }
    if (handle == kOutput) out.append(data, length);
    if (handle == kError) log += "[err]" + std::string(data, length);
    *written = length;
    return TRUE;
  }
  BOOL WriteText(HANDLE, const wchar_t* text, DWORD length, DWORD* written) override {
    for (DWORD k = 0; k < length; ++k) Put(static_cast<char16_t>(text[k]));
    log += Utf8(std::u16string(reinterpret_cast<const char16_t*>(text), length));
    ++console_writes;
    *written = length;
    return TRUE;
  }
  BOOL ScreenInfo(HANDLE, CONSOLE_SCREEN_BUFFER_INFO* info) override {
    *info = CONSOLE_SCREEN_BUFFER_INFO{};
    info->dwSize = COORD{width, 300};
    info->dwCursorPosition = COORD{x, y};
    return TRUE;
  }
  BOOL SetCursor(HANDLE, COORD at) override {
    x = at.X;
    y = at.Y;
    wrap_pending = false;
    return TRUE;
  }
  BOOL Blank(HANDLE, DWORD count, COORD at) override {
    Row(at.Y).replace(static_cast<std::size_t>(at.X), count, count, u' ');
    return TRUE;
  }
  BOOL FlushInput(HANDLE) override {
    events.clear();
    return TRUE;
  }
  BOOL SeekBy(HANDLE, LONGLONG) override { return TRUE; }
  BOOL CancelWait(HANDLE) override {
    ++cancels;
    ::SetEvent(cancelled_);
    return TRUE;
  }
  // The break's thread, once the test is done with it.
  void JoinBreak() {
    if (breaker_.joinable()) breaker_.join();
  }

 private:
  std::u16string& Row(SHORT row) {
    while (rows.size() <= static_cast<std::size_t>(row)) rows.emplace_back(200, u' ');
    return rows[static_cast<std::size_t>(row)];
  }
  void Put(char16_t c) {
    if (c == u'\r') {
      x = 0;
      wrap_pending = false;
      return;
    }
    if (c == u'\n') {
      x = 0;
      ++y;
      wrap_pending = false;
      return;
    }
    if (wrap_pending) {
      x = 0;
      ++y;
      wrap_pending = false;
    }
    Row(y)[static_cast<std::size_t>(x)] = c;
    if (x + 1 < width) {
      ++x;
    } else if ((output_mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
      wrap_pending = true; // the cursor stays in the last column
    } else {
      x = 0;
      ++y;
    }
  }
  // Long enough for any machine: a wait that passes it never ends.
  static constexpr DWORD kSurelyMs = 120000;

  // The program goes into a wait in the system: the break comes at the one
  // the test asked for.
  void Waits() {
    if (break_at_wait > 0 && --break_at_wait == 0) {
      break_raised_ = true;
      breaker_ = std::thread([] { platform::RaiseBreak(); });
    }
  }

  // A call that waits until the break's handler cuts it short.
  BOOL AwaitCancel() {
    Waits();
    if (::WaitForSingleObject(cancelled_, kSurelyMs) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "a read or write that waits was never cut short";
      ::SetLastError(ERROR_GEN_FAILURE);
      return FALSE;
    }
    ::SetLastError(ERROR_OPERATION_ABORTED);
    return FALSE;
  }

  HANDLE cancelled_;
  bool break_raised_ = false;
  std::thread breaker_;
};

// The terminal on the fake, started.
struct OnFake {
  explicit OnFake(FakeConsole& fake) : io(platform::WindowsTerminalOn(fake)), terminal(io) {}
  void Start() { terminal.Start(); }
  // The next line, or "<ended>", "<failed>", "<break>".
  std::string ReadLine() {
    char buf[200];
    try {
      const terminal::Line line = terminal.ReadLine(buf, sizeof buf);
      if (line.fault != terminal::Fault::kNone) return "<failed>";
      if (line.ended) return "<ended>";
      return std::string(buf, line.length);
    } catch (const report::End& end) {
      if (end.kind != report::End::Kind::kBreak) return "<runtime error>";
      terminal.FinishBreak();
      return "<break>";
    }
  }
  void Write(const std::string& text) { terminal.WriteAll(text.data(), text.size()); }

  platform::TerminalIo& io;
  terminal::Terminal terminal;
};

// Standard input the console, standard output a pipe: the console's read
// gives nothing at Ctrl-C and the break comes after it; the same read with
// no break after it is the end of input. Lines typed are read as UTF-16,
// whatever the code pages.
TEST(WindowsConsoleRead, NothingReadThenTheBreakIsTheBreakNotTheEnd) {
  FakeConsole fake(FakeConsole::Is::kConsole, FakeConsole::Is::kPipe);
  fake.text_reads = {u"1\u0416\r\n", u""};
  OnFake on(fake);
  on.Start();
  EXPECT_TRUE(fake.ignored_break_cleared) << "an inherited \"ignore Ctrl-C\" is cleared";
  on.Write(" a: ");
  EXPECT_EQ(on.ReadLine(), "1\xd0\x96\r");
  on.Write(" b: ");
  fake.break_at_wait = 1; // the wait for the break after the read that gave nothing
  EXPECT_EQ(on.ReadLine(), "<break>");
  fake.JoinBreak();
  EXPECT_EQ(fake.out, " a:  b: ^C\r\n") << "the output collected first, then the break's note";

  FakeConsole quiet(FakeConsole::Is::kConsole, FakeConsole::Is::kPipe);
  quiet.text_reads = {u""};
  OnFake again(quiet);
  again.Start();
  EXPECT_EQ(again.ReadLine(), "<ended>") << "nothing read and no break";
}

// A character outside the plane's first half read in two reads, its halves
// apart.
TEST(WindowsConsoleRead, SurrogatesSplitAcrossReadsAreOneCharacter) {
  FakeConsole fake(FakeConsole::Is::kConsole, FakeConsole::Is::kPipe);
  fake.text_reads = {u"7\xD83D", u"\xDE00\n"};
  OnFake on(fake);
  on.Start();
  EXPECT_EQ(on.ReadLine(), "7\xf0\x9f\x98\x80");
}

// Standard input a pipe: an empty one is waited on (looked into again),
// one whose writer closed it ends input, one that cannot be looked into is
// read as it comes; read ahead, an empty pipe is nothing yet and a closed
// one the end.
TEST(WindowsPipeRead, EmptyClosedAndUnlookablePipes) {
  FakeConsole fake(FakeConsole::Is::kPipe, FakeConsole::Is::kPipe);
  fake.bytes = "5\n";
  OnFake on(fake);
  on.Start();
  EXPECT_EQ(on.ReadLine(), "5");
  EXPECT_EQ(on.terminal.ReadAhead(), terminal::ReadAheadResult::kNotNow) << "empty: nothing yet";
  fake.closed = true;
  EXPECT_EQ(on.terminal.ReadAhead(), terminal::ReadAheadResult::kEnded) << "closed: the end";
  EXPECT_EQ(on.ReadLine(), "<ended>");

  FakeConsole blind(FakeConsole::Is::kPipe, FakeConsole::Is::kPipe);
  blind.peek_fails = true;
  blind.bytes = "6\n";
  OnFake unlooked(blind);
  unlooked.Start();
  EXPECT_EQ(unlooked.terminal.ReadAhead(), terminal::ReadAheadResult::kNotNow);
  const std::size_t peeks = blind.peeks;
  EXPECT_EQ(unlooked.terminal.ReadAhead(), terminal::ReadAheadResult::kNotNow);
  EXPECT_EQ(blind.peeks, peeks) << "not looked into again";
  EXPECT_EQ(unlooked.ReadLine(), "6");
}

// A break while the program waits for an empty pipe, and while it waits to
// write to a stalled one: the wait ends, and the break ends the program
// with the block it was writing, then "^C".
TEST(WindowsPipeRead, BreakEndsAWaitForAnEmptyPipeAndAStalledWrite) {
  FakeConsole fake(FakeConsole::Is::kPipe, FakeConsole::Is::kPipe);
  OnFake on(fake);
  on.Start();
  on.Write(" x: ");
  fake.break_at_wait = 2; // the pipe looked into again before it
  EXPECT_EQ(on.ReadLine(), "<break>");
  fake.JoinBreak();
  EXPECT_EQ(fake.out, " x: ^C\r\n");
  EXPECT_GT(fake.peeks, 1u) << "the empty pipe was looked into again while waiting";

  FakeConsole stalled(FakeConsole::Is::kPipe, FakeConsole::Is::kPipe);
  stalled.bytes = "1\n";
  stalled.stalled = true;
  OnFake writing(stalled);
  writing.Start();
  writing.Write(" y: ");
  stalled.break_at_wait = 1; // the write that waits
  EXPECT_EQ(writing.ReadLine(), "<break>") << "the write before the read waited, then the break";
  stalled.JoinBreak();
  EXPECT_GE(stalled.cancels, 1);
  EXPECT_EQ(stalled.out, " y: ^C\r\n");
}

// Standard input a file, standard output the console: the statements are
// gathered and shown in few writes, in order and whole (a character cut
// where the gathering is full too), before what goes to standard error and
// at the end.
TEST(WindowsConsoleOutput, GatheredStatementsShownInOrderBeforeStandardError) {
  FakeConsole fake(FakeConsole::Is::kFile);
  fake.bytes = "1\n";
  OnFake on(fake);
  on.Start();
  std::string shown;
  for (int k = 0; k < 200; ++k) {
    const std::string statement = " line " + std::to_string(k) + "\r\n";
    on.Write(statement);
    shown += statement;
  }
  EXPECT_EQ(on.ReadLine(), "1");
  std::string wide;
  for (int k = 0; k < 10000; ++k) wide += "\xd0\x96";
  on.Write(wide);
  on.terminal.WriteDirect(platform::Stream::kError, "e\n", 2);
  on.Write(" end\r\n");
  on.terminal.Restore();
  EXPECT_EQ(fake.log, shown + wide + "[err]e\n end\r\n");
  EXPECT_LT(fake.console_writes, 50) << "not one write for each statement";
}

// Standard input a file, standard output the console: a character cut where
// the gathering is full waits there for the rest of it, whatever its length
// and wherever it is cut.
TEST(WindowsConsoleOutput, CharacterCutWhereTheGatheringIsFullShownWhole) {
  struct Cut {
    std::string character;
    std::size_t before_full; // of its bytes, those that fill the gathering
  };
  const Cut cuts[] = {{"\xd0\x96", 1}, {"\xe2\x82\xac", 1}, {"\xe2\x82\xac", 2}};
  constexpr std::size_t kGathering = 16384; // the bytes gathered at most
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(std::to_string(cut.character.size()) + " bytes, " +
                 std::to_string(cut.before_full) + " before the cut");
    FakeConsole fake(FakeConsole::Is::kFile);
    OnFake on(fake);
    on.Start();
    // One write, gathered in one go: the gathering's writer cannot come between.
    const std::string text =
        std::string(kGathering - cut.before_full, 'a') + cut.character + " end\r\n";
    on.Write(text);
    on.terminal.Restore();
    const std::size_t tail = fake.log.size() > 16 ? fake.log.size() - 16 : 0;
    EXPECT_TRUE(fake.log == text) << "shown at the end: " << fake.log.substr(tail);
  }
}

// A text longer than one piece of a console's write, as the refusal of a
// long argument in letters beyond ASCII is written on standard error, the
// console (before the terminal starts): each piece ends between two
// characters, so that every one shows as it is.
TEST(WindowsConsoleOutput, LongTextInPiecesOfWholeCharacters) {
  FakeConsole fake;
  fake.error_console = true;
  std::string argument;
  for (int k = 0; k < 3000; ++k) argument += "\xe2\x82\xac"; // three bytes each
  const std::string refusal = "trapezoid: unexpected argument '" + argument + "'\n";
  platform::TerminalIo& io = platform::WindowsTerminalOn(fake);
  EXPECT_TRUE(terminal::WriteDirect(io.Streams(), platform::Stream::kError, refusal.data(),
                                    refusal.size()));
  EXPECT_TRUE(fake.log == refusal) << "near the first piece's end: " << fake.log.substr(4090, 20);
  EXPECT_GT(fake.console_writes, 1) << "not in pieces";
}

// The line editor on the console: a break while it waits for a key; a
// character carried by Alt going up (Alt and the keypad, or pasted); a key
// that repeats, across lines.
TEST(WindowsConsoleKeys, BreakAltKeyUpAndRepeats) {
  FakeConsole fake;
  OnFake on(fake);
  on.Start();
  fake.Key(VK_MENU, 0, true, 1, LEFT_ALT_PRESSED);
  fake.Key(VK_NUMPAD1, 0, true, 1, LEFT_ALT_PRESSED);
  fake.Key(VK_NUMPAD1, 0, false, 1, LEFT_ALT_PRESSED);
  fake.Key(VK_MENU, u'\u0416', false);
  fake.Key('7', u'7', true, 3);
  fake.Key(VK_RETURN, u'\r', true, 2);
  fake.Key('8', u'8');
  fake.Key(VK_RETURN, u'\r');
  EXPECT_EQ(on.ReadLine(), "\xd0\x96"
                           "777");
  EXPECT_EQ(on.ReadLine(), "") << "the Enter's second repeat";
  EXPECT_EQ(on.ReadLine(), "8");
  fake.break_at_wait = 1; // the wait for a key
  EXPECT_EQ(on.ReadLine(), "<break>");
  fake.JoinBreak();
}

// The width changes while a line is typed: the line is drawn again at the
// new width on a fresh row, and the keys after it are shown and erased at
// that width.
TEST(WindowsConsoleScreen, WidthChangeDrawsTheLineAgain) {
  FakeConsole fake;
  OnFake on(fake);
  on.Start();
  on.Write(" Left : ");
  fake.Type(u"123456789");
  fake.Key('0', u'0', true, 1, 0, 10);
  fake.Key('0', u'0', false);
  for (int k = 0; k < 5; ++k) fake.Key(VK_BACK, u'\b');
  fake.Key(VK_RETURN, u'\r');
  EXPECT_EQ(on.ReadLine(), "12345");
  EXPECT_EQ(fake.Rows(1, 2), (std::vector<std::string>{" Left : 12", "345"}));
}

// Ctrl-Z on an empty line marks the end of input with "^Z", which Backspace
// takes back, also where the mark stands in the row's last two columns, or
// its "^" in the last and its "Z" at the start of the next row: the cells
// blanked are the mark's, on a console that wraps at once and on one whose
// wrap waits at the last column.
TEST(WindowsConsoleScreen, EndMarkAtTheRowsEndTakenBackWhole) {
  for (const bool waits : {false, true}) {
    for (const std::string prompt : {" Left Point : 1234", " Left Point : 12345"}) {
      SCOPED_TRACE(std::string(waits ? "wrap waits, " : "wraps at once, ") +
                   "the mark from column " + std::to_string(prompt.size()));
      FakeConsole fake;
      fake.width = 20;
      fake.keeps_escapes = waits;
      OnFake on(fake);
      on.Start();
      on.Write("\r\n" + prompt);
      fake.Type(u"\x1a");
      fake.Key(VK_BACK, u'\b');
      fake.Type(u"5");
      fake.Key(VK_RETURN, u'\r');
      EXPECT_EQ(on.ReadLine(), "5");
      EXPECT_EQ(fake.Rows(0, 3), (std::vector<std::string>{"", prompt + "5", ""}));
    }
  }
}

// A console that keeps its escape sequences, and with them a wrap that
// waits at the last column: a line that fills its row, erased back across
// the row at once and typed again, below a row of its own.
TEST(WindowsConsoleScreen, WrapThatWaitsAtTheLastColumn) {
  FakeConsole fake;
  fake.width = 10;
  fake.keeps_escapes = true;
  OnFake on(fake);
  on.Start();
  on.Write("\r\n L: ");
  fake.Type(u"123456");
  fake.Key(VK_BACK, u'\b');
  fake.Key(VK_BACK, u'\b');
  fake.Type(u"ab");
  fake.Key(VK_RETURN, u'\r');
  EXPECT_EQ(on.ReadLine(), "1234ab");
  EXPECT_EQ(fake.Rows(0, 4), (std::vector<std::string>{"", " L: 1234ab", "", ""}));
  EXPECT_EQ(fake.y, 3) << "Enter's line end below the line";
}

} // namespace
