// The program with --plot FILE: the dialogue byte for byte as without it,
// FILE replaced by the picture of the last problem whose area was written
// (also when a runtime error ends the run), a FILE that cannot be written
// refused before the dialogue starts, and a later write failure told once
// on standard error while the dialogue goes on. FILE is followed through its
// links to the file replaced, which keeps its permissions; a FILE that is no
// regular file is refused and left as it was.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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

// The system's reasons, as the program under test words them (the Windows
// program's as wine words them).
#if defined(TEST_WINDOWS_PROGRAM)
const std::string kNoFolder = "Path not found";
const std::string kAFolder = "Directory name invalid";
const std::string kTooLarge = "General failure";
#else
const std::string kNoFolder = "No such file or directory";
const std::string kAFolder = "Is a directory";
const std::string kTooLarge = "File too large";
#endif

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

// The picture's title names the problem (and then its area).
std::string Title(const std::string& left, const std::string& right, const std::string& count) {
  std::string title = "<title id=\"title\">y = x\u00B7x + 1 from ";
  for (const std::string* part : {&left, &right}) {
    // The picture's minus sign.
    if (part->front() == '-')
      title += "\u2212" + part->substr(1);
    else
      title += *part;
    title += part == &left ? " to " : ", ";
  }
  return title + count + ": area ";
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
    EXPECT_NE(svg.find(">area as printed " + r.area_text + "<"), std::string::npos);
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
    testing::Values(Refusal{"NoFile", {"--plot"}, "", "no file name given"},
                    Refusal{"EmptyName", {"--plot", ""}, "", "no file name given"},
                    Refusal{"EmptyBehindTheSign", {"--plot="}, "", "no file name given"},
                    Refusal{"MissingFolder", {"--plot", "@/none/a.svg"}, "@/none/a.svg", kNoFolder},
                    // Named in the message as given, in UTF-8 on every system.
                    Refusal{"MissingFolderWithAnyCharacters",
                            {"--plot", "@/\u043D\u0435\u0442/\u0416\u4E2D.svg"},
                            "@/\u043D\u0435\u0442/\u0416\u4E2D.svg",
                            kNoFolder},
                    Refusal{"AFolder", {"--plot=@"}, "@", kAFolder},
                    Refusal{"AFolderWithItsSlash", {"--plot", "@/locked/"}, "@/locked/", kAFolder},
                    Refusal{"NoPermission",
                            {"--plot", "@/locked/a.svg"},
                            "@/locked/a.svg",
                            "Permission denied"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// What stands at a name, not followed: its kind, a device's number and
// where a link leads.
struct Node {
  mode_t kind = 0; // 0: nothing there
  dev_t device = 0;
  std::string leads_to;
  bool operator==(const Node&) const = default;
};

void PrintTo(const Node& n, std::ostream* os) {
  *os << "kind " << std::oct << n.kind << std::dec << " device " << n.device << " to '"
      << n.leads_to << "'";
}

Node At(const std::string& path) {
  struct stat info {};
  Node node;
  if (::lstat(path.c_str(), &info) != 0) return node;
  node.kind = info.st_mode & S_IFMT;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) node.device = info.st_rdev;
  if (S_ISLNK(info.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n > 0) node.leads_to.assign(target, static_cast<std::size_t>(n));
  }
  return node;
}

// Every name under `folder`, one a line, sorted.
std::string Listing(const std::string& folder) {
  std::string listing;
  if (FILE* pipe = ::popen(("cd '" + folder + "' && find . -mindepth 1 | sort").c_str(), "r")) {
    char buf[512];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) listing.append(buf, n);
    ::pclose(pipe);
  }
  return listing;
}

enum class Kind { kFifo, kSocket, kDevice, kLinkToFifo, kDeviceName };

struct NotRegular {
  const char* name;
  Kind kind;
  std::string file; // in the test's folder, given to --plot
};

void PrintTo(const NotRegular& r, std::ostream* os) { *os << r.name; }

// Makes `path` of `kind`; false when this system or user cannot.
bool Make(Kind kind, const std::string& path) {
  switch (kind) {
  case Kind::kFifo:
    return ::mkfifo(path.c_str(), 0644) == 0;
  case Kind::kLinkToFifo:
    return ::mkfifo((path + ".fifo").c_str(), 0644) == 0 &&
           ::symlink((path + ".fifo").c_str(), path.c_str()) == 0;
  case Kind::kSocket: {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return bound;
  }
  case Kind::kDevice:
    // A character device of the test's own (only root may make one).
    return ::mknod(path.c_str(), S_IFCHR | 0666, 0) == 0;
  case Kind::kDeviceName:
    return true; // a name alone, nothing made
  }
  return false;
}

class NotARegularFile : public testing::TestWithParam<NotRegular> {};

// Refused before the dialogue starts, exit code 2, and what stands there
// is left as it was: no file put in its place, nothing beside it.
TEST_P(NotARegularFile, IsRefusedAndLeftAsItWas) {
  const NotRegular& r = GetParam();
  const Folder folder;
  const std::string path = folder / r.file;
  if (!Make(r.kind, path)) GTEST_SKIP() << "cannot make it here: " << std::strerror(errno);
  const Node before = At(path);
  const std::string listing = Listing(folder.path());
  const Outcome got = RunWith({"--plot", path}, "0\n1\n1\n");
  ASSERT_FALSE(got.timed_out) << Describe(got);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "trapezoid: cannot write '" + path + "': not a regular file\n");
  EXPECT_EQ(got.exit_code, 2) << Describe(got);
  EXPECT_EQ(At(path), before);
  EXPECT_EQ(Listing(folder.path()), listing);
}

const NotRegular kNotRegular[] = {
    NotRegular{"Fifo", Kind::kFifo, "area.svg"},
    NotRegular{"Socket", Kind::kSocket, "area.svg"},
    NotRegular{"Device", Kind::kDevice, "area.svg"},
    NotRegular{"LinkToAFifo", Kind::kLinkToFifo, "area.svg"},
#if defined(TEST_WINDOWS_PROGRAM)
    // The names Windows keeps for its devices, in any folder, with any
    // extension and case.
    NotRegular{"Nul", Kind::kDeviceName, "NUL"},
    NotRegular{"NulWithAnExtension", Kind::kDeviceName, "nul.svg"},
    NotRegular{"ConInMixedCase", Kind::kDeviceName, "Con.txt"},
    NotRegular{"BlanksBeforeTheExtension", Kind::kDeviceName, "aux  .svg"},
    NotRegular{"Com1", Kind::kDeviceName, "COM1"},
    NotRegular{"LptSuperscript", Kind::kDeviceName, "lpt\u00B9.svg"},
    NotRegular{"ConsoleOutput", Kind::kDeviceName, "CONOUT$"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Plot, NotARegularFile, testing::ValuesIn(kNotRegular),
                         [](const testing::TestParamInfo<NotRegular>& info) {
                           return std::string(info.param.name);
                         });

struct Replacement {
  const char* name;
  // Links made first: their names in the test's folder and what they hold
  // ("@" stands for the folder).
  std::vector<std::pair<std::string, std::string>> links;
  std::string file;  // a file there before (holding "old"), empty: none
  mode_t mode;       // its permissions
  std::string plot;  // the name given to --plot
  std::string drawn; // the file that holds the picture then
};

void PrintTo(const Replacement& r, std::ostream* os) { *os << r.name; }

class Replaced : public testing::TestWithParam<Replacement> {};

// The file at the end of the links holds the picture and keeps its
// permissions; every link stays as it was; no temporary file is left.
TEST_P(Replaced, AtTheEndOfTheLinksWithItsPermissions) {
  const Replacement& r = GetParam();
  const Folder folder;
  auto expand = [&](std::string s) {
    if (const auto at = s.find('@'); at != std::string::npos) s.replace(at, 1, folder.path());
    return s;
  };
  ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
  if (!r.file.empty()) {
    std::ofstream(folder / r.file) << "old";
    ASSERT_EQ(::chmod((folder / r.file).c_str(), r.mode), 0);
  }
  for (const auto& [name, content] : r.links)
    ASSERT_EQ(::symlink(expand(content).c_str(), (folder / name).c_str()), 0) << name;
  const Outcome got = RunWith({"--plot", folder / r.plot}, "0\n1\n2\n0\n1\n0\n");
  ASSERT_FALSE(got.timed_out) << Describe(got);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.exit_code, 0) << Describe(got);
  EXPECT_NE(FileText(folder / r.drawn).find(Title("0", "1", "2 sections")), std::string::npos);
  for (const auto& [name, content] : r.links)
    EXPECT_EQ(At(folder / name), (Node{S_IFLNK, 0, expand(content)})) << name;
  struct stat info {};
  ASSERT_EQ(::stat((folder / r.drawn).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
#if !defined(TEST_WINDOWS_PROGRAM) // Windows keeps attributes of its own, no permission bits
  if (!r.file.empty()) {
    EXPECT_EQ(info.st_mode & 07777, r.mode);
  }
#endif
  EXPECT_EQ(Listing(folder.path()).find(".tmp"), std::string::npos) << Listing(folder.path());
}

const Replacement kReplacements[] = {
    Replacement{"AFileKeepsItsPermissions", {}, "area.svg", 0600, "area.svg", "area.svg"},
#if !defined(TEST_WINDOWS_PROGRAM) // Windows refuses a read-only file (below)
    Replacement{"AReadOnlyFileStaysReadOnly", {}, "area.svg", 0444, "area.svg", "area.svg"},
    // The link's end made by the picture (Windows refuses a link to
    // nothing; wine shows it none).
    Replacement{"ALinkToNoFileYet", {{"link.svg", "new.svg"}}, "", 0, "link.svg", "new.svg"},
#endif
    Replacement{
        "ALinkStaysALink", {{"link.svg", "area.svg"}}, "area.svg", 0640, "link.svg", "area.svg"},
    // Each relative link read from its own folder.
    Replacement{"LinksAcrossFolders",
                {{"link.svg", "sub/next.svg"}, {"sub/next.svg", "../area.svg"}},
                "area.svg",
                0600,
                "link.svg",
                "area.svg"},
    Replacement{"AnAbsoluteLink",
                {{"link.svg", "@/sub/area.svg"}},
                "sub/area.svg",
                0604,
                "link.svg",
                "sub/area.svg"},
};

INSTANTIATE_TEST_SUITE_P(Plot, Replaced, testing::ValuesIn(kReplacements),
                         [](const testing::TestParamInfo<Replacement>& info) {
                           return std::string(info.param.name);
                         });

// A link that leads round in a circle is refused with the system's reason.
TEST(Links, InACircleAreRefused) {
  const Folder folder;
  ASSERT_EQ(::symlink("b.svg", (folder / "a.svg").c_str()), 0);
  ASSERT_EQ(::symlink("a.svg", (folder / "b.svg").c_str()), 0);
  const Outcome got = RunWith({"--plot", folder / "a.svg"}, "0\n1\n1\n");
  EXPECT_EQ(got.exit_code, 2) << Describe(got);
  EXPECT_EQ(got.err.rfind("trapezoid: cannot write '" + folder / "a.svg" + "': ", 0), 0u)
      << got.err;
  EXPECT_EQ(Listing(folder.path()), "./a.svg\n./b.svg\n");
}

// Any character in a name: the file is written under that name.
TEST(Names, AnyCharacterWorks) {
  const Folder folder;
  const std::string picture = folder / "\u0416\u4E2D \u00E9.svg";
  const Outcome got = RunWith({"--plot", picture}, "0\n1\n1\n");
  EXPECT_EQ(got.exit_code, 0) << Describe(got);
  EXPECT_EQ(got.err, "");
  EXPECT_NE(FileText(picture).find(Title("0", "1", "1 section")), std::string::npos);
}

#if defined(TEST_WINDOWS_PROGRAM)
// Windows does not rename over a read-only file: it is refused at the start
// and left as it was.
TEST(WindowsRules, AReadOnlyFileIsRefused) {
  const Folder folder;
  const std::string picture = folder / "area.svg";
  std::ofstream(picture) << "old";
  ASSERT_EQ(::chmod(picture.c_str(), 0444), 0);
  const Outcome got = RunWith({"--plot", picture}, "0\n1\n1\n");
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "trapezoid: cannot write '" + picture + "': Access denied\n");
  EXPECT_EQ(got.exit_code, 2) << Describe(got);
  EXPECT_EQ(FileText(picture), "old");
}

// The system's reasons in the user's language, written as UTF-8 whatever
// the code page.
TEST(WindowsRules, TheSystemsReasonInUtf8) {
  const Folder folder;
  const ScopedVariable language("LC_ALL", "ru_RU.UTF-8");
  const Outcome got = RunWith({"--plot", folder / "none/a.svg"}, "");
  EXPECT_EQ(got.err, "trapezoid: cannot write '" + folder / "none/a.svg" +
                         "': \u041F\u0443\u0442\u044C \u043D\u0435 "
                         "\u043D\u0430\u0439\u0434\u0435\u043D\n");
  EXPECT_EQ(got.exit_code, 2) << Describe(got);
}
#endif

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
// area line has been shown, before the next problem is typed; of two
// problems within a tenth of a second, the second, held back, is drawn
// before the dialogue waits for the next, not left for the end.
TEST(Session, EachPictureIsThereWhenTheDialogueWaits) {
  const Folder folder;
  const std::string picture = folder / "area.svg";
  Session s(Output::kPipe, {"--plot", picture});
  ASSERT_TRUE(s.Type("2\n5\n3\n"));
  ASSERT_TRUE(s.WaitFor(Area("     42.50") + "\r\n" + kLeft));
  EXPECT_NE(FileText(picture).find(Title("2", "5", "3 sections")), std::string::npos);
  ASSERT_TRUE(s.Type("0\n1\n1\n0\n1\n3\n"));
  ASSERT_TRUE(s.WaitFor(Area("      1.35") + "\r\n" + kLeft));
  EXPECT_NE(FileText(picture).find(Title("0", "1", "3 sections")), std::string::npos);
  ASSERT_TRUE(s.Type("0\n1\n0\n"));
  s.CloseInput();
  EXPECT_EQ(s.End().exit_code, 0);
  EXPECT_NE(FileText(picture).find(Title("0", "1", "3 sections")), std::string::npos);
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

// A picture whose file cannot take its new content's name (every rename
// fails, as onto a file bound into place by a mount; put into the program by
// the preloaded library of tests/support, where the build has one): the
// failure is told once, the dialogue goes on, the file stays as it was, and
// no temporary file is left beside it.
TEST(WriteFailure, RenameThatFailsLeavesNoTemporaryFile) {
#ifndef FAULT_SHIM
  GTEST_SKIP() << "no preloaded faults in this build";
#else
  const Folder folder;
  const std::string picture = folder / "area.svg";
  std::ofstream(picture) << "old";
  const std::string input = "5\n2\n3\n0\n1\n2\n0\n1\n0\n";
  const Outcome without = RunWith({}, input);
  const ScopedVariable preload("LD_PRELOAD", FAULT_SHIM);
  const ScopedVariable faults("TRAPEZOID_FAULT_RENAME", "1");
  const Outcome with = RunWith({"--plot", picture}, input);
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.exit_code, 0) << Describe(with);
  ExpectCannotWrite(with.err, picture, "Device or resource busy");
  EXPECT_EQ(FileText(picture), "old");
  EXPECT_EQ(std::system(("test \"$(ls -A '" + folder.path() + "')\" = area.svg").c_str()), 0)
      << "a temporary file left";
#endif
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
  ExpectCannotWrite(with.err, picture, kTooLarge);
  EXPECT_FALSE(Exists(picture));
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + folder.path() + "')\"").c_str()), 0)
      << "no temporary file left";
}

} // namespace
