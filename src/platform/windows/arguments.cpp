// The arguments on Windows: the wide command line, split as the C runtime
// splits it, each argument converted to UTF-8.

#include "platform/arguments.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

Arguments::Arguments(int argc, char** argv) : count_(argc), values_(argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  texts_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
    if (size > 1)
      ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
    texts_.push_back(std::move(text));
  }
  ::LocalFree(wide);
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
  pointers_.push_back(nullptr);
  count_ = count;
  values_ = pointers_.data();
}

} // namespace platform
