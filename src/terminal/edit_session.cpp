/*
 * Wraps the line editor's functions in the state that outlasts a key: the prompt, the screen and
 * the end mark. Shown gathers the prompt between lines, and Start must come before Feed, MarkEnd
 * or Redraw, which draw through the screen pointer it sets. Stop clears that pointer.
 */
#include "terminal/edit_session.h"

#include "terminal/char_columns.h"

namespace terminal {
namespace {

// The end mark, as the system's own prompts show Ctrl-Z where there is no
// suspending.
constexpr char kEndMark[] = "^Z";
constexpr std::size_t kEndMarkLength = sizeof kEndMark - 1;

} // namespace

void EditSession::Shown(const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (data[i] == '\n') {
      prompt_length_ = 0;
    } else if (prompt_length_ < sizeof prompt_) {
      prompt_[prompt_length_++] = data[i];
    }
  }
  prompt_columns_ = AdvanceColumns(prompt_columns_, data, length);
}

void EditSession::Start(platform::ScreenOps& screen, CharColumns columns) {
  StartEdit(line_, prompt_columns_, columns != nullptr ? columns : TableColumns);
  screen_ = &screen;
  end_marked_ = false;
}

EditStep EditSession::Feed(const Key& key, std::size_t width) {
  // The line is empty while the mark stands: MarkEnd refuses a line with text, and keys caught
  // here never reach ApplyKey.
  if (end_marked_) {
    if (key.kind == KeyKind::Enter) return EditStep::InputEnded;
    if (key.kind == KeyKind::Erase || key.kind == KeyKind::Clear) {
      TakeMarkBack(line_, kEndMarkLength, width, *screen_);
      end_marked_ = false;
    }
    return key.kind == KeyKind::Break ? EditStep::Break : EditStep::Editing;
  }
  const EditStep step = ApplyKey(line_, key, width, *screen_);
  if (step == EditStep::LineDone) {
    // Enter has moved the cursor to a fresh row, so the next line starts at column 0 unless Shown
    // adds a prompt.
    prompt_length_ = 0;
    prompt_columns_ = 0;
  }
  return step;
}

void EditSession::MarkEnd(std::size_t width) {
  if (line_.length != 0 || end_marked_) return;
  ShowMark(line_, kEndMark, kEndMarkLength, width, *screen_);
  end_marked_ = true;
}

void EditSession::Redraw(std::size_t width) {
  RedrawLine(line_, prompt_, prompt_length_, width, *screen_);
  // Comes second because RedrawLine resets the line's column count, from which ShowMark goes on.
  if (end_marked_) ShowMark(line_, kEndMark, kEndMarkLength, width, *screen_);
}

std::string_view EditSession::Stop() {
  screen_ = nullptr;
  // The view points into line_, so it holds only until the line is next changed.
  return {line_.text, line_.length};
}

} // namespace terminal
