// The standard handles in a web page: the program compiled to WebAssembly,
// its terminal a widget on the page. The page's side (web/page.js) keeps the
// keys typed into the widget, shows what is written and, when the user has
// chosen a file of problems, hands that file over as standard input (then
// the output is collected and offered to save, as a pipe's would be).
//
// The program waits for keys without blocking the page: the wait is an
// asynchronous call of the page that Asyncify unwinds and later resumes.
// There are no signals: Ctrl-C, Ctrl-Z and Ctrl-\ reach the line editor as
// keys, Ctrl-C is the break, and no key suspends the program. A chosen file
// runs in a worker of its own: there the program gives way to the worker's
// messages every few milliseconds, at its next look for a break (before each
// write and after each read), so that the page's Stop is seen there and acts
// as a break does. A change of the widget's width redraws the line being
// edited, as a resized terminal does.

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
EM_JS(int, trapezoid_page_take_resized, (), { return Module.trapezoidPage.takeResized() ? 1 : 0; });
// 1 where the page has asked for a break, 2 where it is time to give way to
// the page's messages first, else 0.
EM_JS(int, trapezoid_page_break, (), { return Module.trapezoidPage.breakState(); });
EM_ASYNC_JS(void, trapezoid_page_give_way, (), { await Module.trapezoidPage.giveWay(); });
// Up to `most` typed bytes, once there are any or after timeout_ms (< 0:
// no limit); none when the time ran out; -1 where the widget's width changed
// first.
EM_ASYNC_JS(int, trapezoid_page_await_keys, (char* into, std::size_t most, int timeout_ms), {
  const bytes = await Module.trapezoidPage.awaitKeys(most, timeout_ms);
  if (typeof bytes == "number") return bytes;
  HEAPU8.set(bytes, into);
  return bytes.length;
});

namespace platform {
namespace {

class PageTerminal final : public TerminalIo,
                           public StandardStreams,
                           public TerminalModes,
                           public BreakAndStop {
 public:
  Handles Start(BreakWhileWaiting) override {
    keys_ = trapezoid_page_reads_keys() != 0;
    Handles handles;
    handles.interactive = keys_;
    handles.output_collected = !keys_;
    handles.may_read_ahead = !keys_;
    return handles;
  }
  StandardStreams& Streams() override { return *this; }
  TerminalModes& Modes() override { return *this; }
  BreakAndStop& Breaks() override { return *this; }

  // Keys typed into the widget, or the chosen file; output to the widget or
  // to the file to save.
  ReadResult Read(char* into, std::size_t most, int timeout_ms) override {
    if (!keys_) return Got(trapezoid_page_read(into, most));
    const int n = trapezoid_page_await_keys(into, most, timeout_ms);
    if (n < 0) return {ReadStatus::kInterrupted}; // the line is drawn again at the new width
    if (n == 0) return {ReadStatus::kTimedOut};
    return {ReadStatus::kGot, static_cast<std::size_t>(n)};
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

  // The widget has no modes of its own.
  void EditingOn() override {}
  void EditingOff() override {}
  std::size_t Width() override { return static_cast<std::size_t>(trapezoid_page_columns()); }
  CharColumns Columns() override { return nullptr; } // the program's own table
  void Restore() override {}

  // No signals: Ctrl-C comes as a key, and nothing stops. A chosen file's
  // break is the page's Stop.
  bool BreakRequested() override {
    if (keys_) return false;
    int state = trapezoid_page_break();
    if (state == 2) {
      trapezoid_page_give_way();
      state = trapezoid_page_break();
    }
    return state == 1;
  }
  void BeginBreakEnd() override { trapezoid_page_drop_keys(); }
  bool EchoedBreak(Stream) override { return false; } // the widget shows no key by itself
  bool TakeResumed() override { return keys_ && trapezoid_page_take_resized() != 0; }
  bool Suspend() override { return false; }
  void Quit() override {}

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
