// The program with --plot FILE: the dialogue byte for byte as without it,
// FILE replaced by the picture of the last problem whose area was written
// (also when a runtime error ends the run), a FILE that cannot be written
// refused before the dialogue starts, and a later write failure told once
// on standard error while the dialogue goes on.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A folder of the test's own, removed with what is in it at the end.
class Folder {
 public:
  Folder() {
    std::string pattern = testing::TempDir() + "plot_test_XXXXXX";
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : testing::TempDir();
  }
  ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The picture's title names the problem.
std::string Title(const std::string& left, const std::string& right, const std::string& count) {
  return "<title id=\"title\">y = x\u00B7x + 1 from left " + left + " to right " + right + ", " +
         count + "</title>";
}

struct Problems {
  const char* name;
  std::string input;
  std::string title;     // of the last picture; empty: none written
  std::string area_text; // the last area line's number, as written
};

void PrintTo(const Problems& r, std::ostream* os) { *os << r.name; }

class SameDialogue : public testing::TestWithParam<Problems> {};

// Standard output, standard error and the exit code are those of the run
// without the option; the file holds the last problem whose area was
// written, its area as the dialogue wrote it.
TEST_P(SameDialogue, AsWithoutTheOptionAndTheLastProblemDrawn) {
  const Problems& r = GetParam();
  const Folder folder;
  const std::string picture = folder / "area.svg";
  const Outcome without = RunWith({}, r.input);
  for (const std::vector<std::string>& option :
       {std::vector<std::string>{"--plot", picture}, {"--plot=" + picture}}) {
    std::remove(picture.c_str());
    const Outcome with = RunWith(option, r.input);
    ASSERT_FALSE(with.timed_out) << Describe(with);
    EXPECT_EQ(with.out, without.out) << option[0];
    EXPECT_EQ(with.err, without.err) << option[0];
    EXPECT_EQ(with.exit_code, without.exit_code) << option[0];
    if (r.title.empty()) {
      EXPECT_FALSE(Exists(picture)) << option[0];
      continue;
    }
    const std::string svg = FileText(picture);
    EXPECT_NE(svg.find(r.title), std::string::npos) << option[0] << "\n" << svg.substr(0, 400);
    EXPECT_NE(svg.find(">approximate area " + r.area_text + "</text>"), std::string::npos);
    EXPECT_NE(without.out.find(kArea + std::string(10 - r.area_text.size(), ' ') + r.area_text),
              std::string::npos)
        << "the area as the dialogue wrote it";
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  }
  // Nothing but the picture is left in its folder (no temporary file).
  const std::string listing = r.title.empty() ? "" : "area.svg";
  EXPECT_EQ(std::system(("test \"$(ls -A '" + folder.path() + "')\" = '" + listing + "'").c_str()),
            0);
}

INSTANTIATE_TEST_SUITE_P(
    Plot, SameDialogue,
    testing::Values(
        Problems{"Session", "5\n2\n3\n0\n1\n2\n0\n1\n0\n", Title("0", "1", "2 sections"), "1.38"},
        Problems{"EndOfInput", "0\n1\n1\n", Title("0", "1", "1 section"), "1.50"},
        Problems{"NoAreaLine", "0\n1\n0\n", "", ""},
        // Many problems: replaced at most every tenth of a second, and
        // always with the last one at the end.
        Problems{"ManyProblems", Repeat("0\n1\n1\n", 5000) + "-1\n1\n2\n",
                 Title("-1", "1", "2 sections"), "3.00"},
        // Runtime errors: the last picture is of the last area line.
        Problems{"Overflow", "0\n3\n3\n0\n7e12\n1\n", Title("0", "3", "3 sections"), "12.50"},
        Problems{"OverflowAtTheEndOfMany",
                 Repeat("0\n1\n1\n", 5000) + "1\n2\n4\n-1.7e38\n1.7e38\n1\n",
                 Title("1", "2", "4 sections"), "3.34"},
        Problems{"BadNumber", "0\n1\n2\nx\n", Title("0", "1", "2 sections"), "1.38"},
        Problems{"InputEndsInAProblem", "-1\n1\n2\n0\n", Title("-1", "1", "2 sections"), "3.00"}),
    [](const testing::TestParamInfo<Problems>& info) { return std::string(info.param.name); });

struct Refusal {
  const char* name;
  std::vector<std::string> arguments; // "@" stands for the test's folder
  std::string file;                   // as named in the message
  std::string reason;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Holds `err` to be the message that `file` cannot be written for `reason`.
// The Windows program gives the system's own text for a reason the system
// tells (and its standard error ends lines in CR LF): there only the
// message's form is held, one line naming the file with a reason.
void ExpectCannotWrite(const std::string& err, const std::string& file, const std::string& reason) {
  const std::string start = "trapezoid: cannot write '" + file + "': ";
#if defined(TEST_WINDOWS_PROGRAM)
  std::string line = err;
  if (line.ends_with("\r\n")) line.erase(line.size() - 2, 1);
  if (reason == "no file name given") {
    EXPECT_EQ(line, start + reason + "\n");
  } else {
    EXPECT_TRUE(line.starts_with(start) && line.size() > start.size() + 1 &&
                line.find('\n') == line.size() - 1)
        << err;
  }
#else
  EXPECT_EQ(err, start + reason + "\n");
#endif
}

class Refused : public testing::TestWithParam<Refusal> {};

// Refused before the dialogue starts: nothing on standard output, nothing
// read, exit code 2, nothing created.
TEST_P(Refused, BeforeTheDialogueWithTheReason) {
  const Refusal& r = GetParam();
  const Folder folder;
  ::mkdir((folder / "locked").c_str(), 0500);
  auto expand = [&](std::string s) {
    if (const auto at = s.find('@'); at != std::string::npos) s.replace(at, 1, folder.path());
    return s;
  };
  std::vector<std::string> arguments;
  for (const std::string& a : r.arguments) arguments.push_back(expand(a));
  if (r.reason == "Permission denied" && ::geteuid() == 0)
    GTEST_SKIP() << "as root every folder can be written";
  const Outcome got = RunWith(arguments, "0\n1\n1\n");
  ASSERT_FALSE(got.timed_out) << Describe(got);
  EXPECT_EQ(got.out, "");
  ExpectCannotWrite(got.err, expand(r.file), r.reason);
  EXPECT_EQ(got.exit_code, 2) << Describe(got);
  EXPECT_EQ(std::system(("test \"$(ls -A '" + folder.path() + "')\" = locked").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Plot, Refused,
    testing::Values(
        Refusal{"NoFile", {"--plot"}, "", "no file name given"},
        Refusal{"EmptyName", {"--plot", ""}, "", "no file name given"},
        Refusal{"EmptyBehindTheSign", {"--plot="}, "", "no file name given"},
        Refusal{"MissingFolder",
                {"--plot", "@/none/a.svg"},
                "@/none/a.svg",
                "No such file or directory"},
        Refusal{"AFolder", {"--plot=@"}, "@", "Is a directory"},
        Refusal{"AFolderWithItsSlash", {"--plot", "@/locked/"}, "@/locked/", "Is a directory"},
        Refusal{
            "NoPermission", {"--plot", "@/locked/a.svg"}, "@/locked/a.svg", "Permission denied"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// On a terminal the refusal leaves it alone: nothing shown, its settings
// never changed.
TEST(OnTerminal, RefusedFileLeavesTheTerminalAlone) {
  Session s(Terminal{}, {"--plot", "/nonexistent-folder/a.svg"});
  const Outcome got = s.End();
  ASSERT_FALSE(got.timed_out) << Describe(got);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err,
            "trapezoid: cannot write '/nonexistent-folder/a.svg': No such file or directory\n");
  EXPECT_EQ(got.exit_code, 2);
  EXPECT_TRUE(got.terminal_restored);
}

// A session that waits for each problem: each picture is there once its
// area line has been shown, before the next problem is typed.
TEST(Session, EachPictureFollowsItsAreaLine) {
  const Folder folder;
  const std::string picture = folder / "area.svg";
  Session s(Output::kPipe, {"--plot", picture});
  ASSERT_TRUE(s.Type("2\n5\n3\n"));
  ASSERT_TRUE(s.WaitFor(Area("     42.50") + "\r\n" + kLeft));
  EXPECT_NE(FileText(picture).find(Title("2", "5", "3 sections")), std::string::npos);
  ASSERT_TRUE(s.Type("0\n1\n0\n"));
  s.CloseInput();
  EXPECT_EQ(s.End().exit_code, 0);
  EXPECT_NE(FileText(picture).find(Title("2", "5", "3 sections")), std::string::npos);
}

// A break ends the program at once, yet the picture is of the last problem
// whose area was written, though it came too soon after the one before.
TEST(Break, StillDrawsTheLastProblem) {
  const Folder folder;
  const std::string picture = folder / "area.svg";
  Session s(Output::kPipe, {"--plot", picture});
  ASSERT_TRUE(s.Type(Repeat("0\n1\n1\n", 2000) + "1\n2\n4\n"));
  ASSERT_TRUE(s.WaitFor(Area("      3.34") + "\r\n" + kLeft));
  s.Signal(SIGINT);
  const Outcome o = s.End();
  EXPECT_EQ(o.exit_code, 255) << Describe(o);
  EXPECT_NE(FileText(picture).find(Title("1", "2", "4 sections")), std::string::npos);
}

// The program with a limit on the size of the files it writes (SIGXFSZ
// ignored, so a write beyond it fails with EFBIG), its standard output and
// error pipes: the picture cannot be written, the dialogue can.
Outcome RunWithFileLimit(const std::vector<std::string>& arguments, const std::string& input,
                         rlim_t limit) {
  int in[2], out[2], err[2];
  // Closed on exec, so that the program's input ends with the test's end.
  for (int* fds : {in, out, err}) {
    if (::pipe(fds) != 0) return {};
    for (int k = 0; k < 2; ++k) ::fcntl(fds[k], F_SETFD, FD_CLOEXEC);
  }
  const pid_t pid = SpawnWithFileLimit(arguments, in[0], out[1], err[1], limit);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Small enough for the pipes: written whole, then read to the end.
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
  ::close(in[1]);
  Outcome o;
  char buf[4096];
  ssize_t n = 0;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) o.out.append(buf, static_cast<std::size_t>(n));
  while ((n = ::read(err[0], buf, sizeof buf)) > 0) o.err.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return o;
  if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  return o;
}

TEST(WriteFailure, IsToldOnceWhileTheDialogueGoesOn) {
#if defined(TEST_WINDOWS_PROGRAM)
  GTEST_SKIP() << "under wine the limit on file sizes reaches wine's own server too";
#endif
  const Folder folder;
  const std::string picture = folder / "area.svg";
  const std::string input = "5\n2\n3\n0\n1\n2\n-1\n1\n2\n0\n1\n0\n";
  const Outcome without = RunWithFileLimit({}, input, 1000);
  const Outcome with = RunWithFileLimit({"--plot", picture}, input, 1000);
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.exit_code, 0) << Describe(with);
  ExpectCannotWrite(with.err, picture, "File too large");
  EXPECT_FALSE(Exists(picture));
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + folder.path() + "')\"").c_str()), 0)
      << "no temporary file left";
}

} // namespace
