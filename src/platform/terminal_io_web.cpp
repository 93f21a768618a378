// The standard handles in a web page: the program compiled to WebAssembly,
// its terminal a widget on the page. The page's side (web/page.js) keeps the
// keys typed into the widget, shows what is written and, when the user has
// chosen a file of problems, hands that file over as standard input (then
// the output is collected and offered to save, as a pipe's would be).
//
// The program waits for keys without blocking the page: the wait is an
// asynchronous call of the page that Asyncify unwinds and later resumes.
// There are no signals: Ctrl-C, Ctrl-Z and Ctrl-\ reach the line editor as
// keys, Ctrl-C is the break, and no key suspends the program.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>

#include "platform/terminal_io.h"

// The page's side, on the module object it made (Module.trapezoidPage).
EM_JS(int, trapezoid_page_reads_keys, (), { return Module.trapezoidPage.readsKeys() ? 1 : 0; });
EM_JS(int, trapezoid_page_columns, (), { return Module.trapezoidPage.columns(); });
EM_JS(void, trapezoid_page_write, (int stream, const char* data, std::size_t length),
      { Module.trapezoidPage.write(stream, HEAPU8.slice(data, data + length)); });
EM_JS(std::size_t, trapezoid_page_read, (char* into, std::size_t most), {
  const bytes = Module.trapezoidPage.read(most);
  HEAPU8.set(bytes, into);
  return bytes.length;
});
EM_JS(void, trapezoid_page_drop_keys, (), { Module.trapezoidPage.dropKeys(); });
// Up to `most` typed bytes, once there are any or after timeout_ms (< 0:
// no limit); none when the time ran out.
EM_ASYNC_JS(std::size_t, trapezoid_page_await_keys, (char* into, std::size_t most, int timeout_ms),
            {
              const bytes = await Module.trapezoidPage.awaitKeys(most, timeout_ms);
              HEAPU8.set(bytes, into);
              return bytes.length;
            });

namespace platform {
namespace {

class PageTerminal final : public TerminalIo {
 public:
  Handles Start(BreakWhileWaiting) override {
    keys_ = trapezoid_page_reads_keys() != 0;
    Handles handles;
    handles.interactive = keys_;
    handles.output_collected = !keys_;
    handles.may_read_ahead = !keys_;
    return handles;
  }
  void EditingOn() override {}
  void EditingOff() override {}
  ReadResult Read(char* into, std::size_t most, int timeout_ms) override {
    if (!keys_) return Got(trapezoid_page_read(into, most));
    const std::size_t n = trapezoid_page_await_keys(into, most, timeout_ms);
    return n == 0 ? ReadResult{ReadStatus::kTimedOut} : ReadResult{ReadStatus::kGot, n};
  }
  // The chosen file is all in the page: a read of it never waits.
  ReadResult ReadIfReady(char* into, std::size_t most) override {
    if (keys_) return {ReadStatus::kTimedOut};
    return Got(trapezoid_page_read(into, most));
  }
  // A chosen file is all there; keys are waited for.
  bool InputReady() override { return !keys_; }
  long Write(Stream stream, const char* data, std::size_t length) override {
    trapezoid_page_write(static_cast<int>(stream), data, length);
    return static_cast<long>(length);
  }
  void SeekInputBack(std::uint64_t) override {} // nothing reads the file after the program
  std::size_t Width() override { return static_cast<std::size_t>(trapezoid_page_columns()); }
  CharColumns Columns() override { return nullptr; } // the program's own table
  KeyStatus NextKeyEvent(KeyEvent&) override { return KeyStatus::kFailed; } // keys come as bytes
  ScreenOps* ConsoleScreen() override { return nullptr; }
  bool BreakRequested() override { return false; } // Ctrl-C comes as a key
  bool TakeResumed() override { return false; }
  bool Suspend() override { return false; }
  void Quit() override {}
  void BeginBreakEnd() override { trapezoid_page_drop_keys(); }
  bool EchoedBreak(Stream) override { return false; } // the widget shows no key by itself
  void Restore() override {}

 private:
  static ReadResult Got(std::size_t n) {
    return n == 0 ? ReadResult{ReadStatus::kEnded} : ReadResult{ReadStatus::kGot, n};
  }

  bool keys_ = false;
};

} // namespace

TerminalIo& StandardTerminal() {
  static PageTerminal standard;
  return standard;
}

} // namespace platform
