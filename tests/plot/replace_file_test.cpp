// Replacing a file on Windows while another program holds it open, as a
// viewer or a virus scanner does for a moment: the rename is tried again
// for about a second before the failure is told.

#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/replace_file.h"

namespace {

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of the test's own in the temporary folder, holding "old", removed
// at the end; held open without sharing while `Hold` says so.
class HeldFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(platform::ReplaceWhole(path_, "old", reason)) << reason;
  }
  void TearDown() override { ::DeleteFileA(path_.c_str()); }

  HANDLE Hold() const {
    return ::CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  const std::string path_ =
      testing::TempDir() + "replace_file_test_" + std::to_string(::GetCurrentProcessId()) + ".svg";
};

// Let go while the rename is tried: once the new content stands in its
// temporary file beside the held one (a fixed moment would stand for "the
// tries have begun", which a busy machine under wine may not have reached).
TEST_F(HeldFile, IsReplacedOnceLetGo) {
  HANDLE held = Hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string temporaries = path_ + ".*.tmp";
  std::atomic<bool> returned{false};
  std::thread viewer([held, temporaries, &returned] {
    while (!returned) {
      WIN32_FIND_DATAA found;
      HANDLE search = ::FindFirstFileA(temporaries.c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        ::FindClose(search);
        break;
      }
      ::Sleep(1);
    }
    ::CloseHandle(held);
  });
  std::string reason;
  EXPECT_TRUE(platform::ReplaceWhole(path_, "new", reason)) << reason;
  returned = true;
  viewer.join();
  EXPECT_EQ(Text(path_), "new");
}

TEST_F(HeldFile, HeldThroughoutIsToldAndLeftAsItWas) {
  HANDLE held = Hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string reason;
  EXPECT_FALSE(platform::ReplaceWhole(path_, "new", reason));
  ::CloseHandle(held);
  EXPECT_EQ(reason, "Access denied") << "as wine words it";
  EXPECT_EQ(Text(path_), "old");
  // No temporary file is left beside it.
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((path_ + ".*.tmp").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
}

} // namespace
