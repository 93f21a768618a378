// In a web page the picture is no file: each picture is handed to the page,
// which shows it beside the terminal, whatever name --plot gave.

#include <emscripten/emscripten.h>

#include <cstddef>

#include "platform/replace_file.h"
#include "platform/terminal_io.h"

EM_JS(void, trapezoid_page_picture, (const char* data, std::size_t length),
      { Module.trapezoidPage.picture(HEAPU8.slice(data, data + length)); });

namespace platform {

bool CanReplace(const std::string&, std::string&) { return true; }

bool ReplaceWhole(const std::string&, std::string_view content, std::string&) {
  trapezoid_page_picture(content.data(), content.size());
  return true;
}

void TellError(std::string_view message) {
  StandardTerminal().Streams().Write(Stream::kError, message.data(), message.size());
}

} // namespace platform
