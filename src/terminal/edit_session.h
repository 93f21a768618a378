#pragma once

// The line editor's session: one typed line from Start to Stop, fed one key
// at a time, wherever the keys come from (bytes or a console's key events)
// and however the screen is drawn (screen operations as bytes, or a
// console's own calls: the screen given to Start). It keeps the prompt the
// line is typed behind, so that both can be shown again, and the end mark
// after Ctrl-Z. Pure: no I/O of its own; the terminal writes what a screen
// of bytes collected (terminal.h).

#include <cstddef>
#include <string_view>

#include "platform/screen_ops.h"
#include "terminal/keys.h"
#include "terminal/line_editor.h"

namespace terminal {

class EditSession {
 public:
  // Text shown at the cursor between lines, as the dialogue writes it: what
  // stands since the last line end is the prompt the next line is typed
  // behind. A copy of it is kept, to be shown again with the line; the
  // columns it takes are counted in full even where the copy is cut.
  void Shown(const char* data, std::size_t length);

  // Begins a line: empty, behind the prompt, drawn on `screen`, its
  // characters measured by `columns` (null: the program's own table).
  void Start(platform::ScreenOps& screen, CharColumns columns);

  // One key: the line changes and the screen shows the change, on a screen
  // of `width` columns. Enter ends the line, CR LF shown and the prompt
  // forgotten (LineDone). While the end mark stands, Enter ends input,
  // Backspace, Esc and Ctrl-U take the mark back, Ctrl-C is the break and
  // other keys are ignored.
  EditStep Feed(const Key& key, std::size_t width);

  // Ctrl-Z (Suspend) where the program was not stopped, as where there is
  // no suspending: on an empty line the end of input is marked, "^Z" shown
  // as typed characters are, on a screen of `width` columns, as at the
  // system's own prompts there; Enter then ends input, as Ctrl-D does.
  void MarkEnd(std::size_t width);

  // The prompt and the line again on a fresh row, and the end mark where it
  // stands: after a stop, or where the screen's width changed.
  void Redraw(std::size_t width);

  // Ends the session: the line as typed.
  std::string_view Stop();

  // The line as it stands.
  const EditLine& Line() const { return line_; }

 private:
  EditLine line_{};
  platform::ScreenOps* screen_ = nullptr;
  bool end_marked_ = false;
  char prompt_[256];
  std::size_t prompt_length_ = 0;
  std::size_t prompt_columns_ = 0;
};

} // namespace terminal
