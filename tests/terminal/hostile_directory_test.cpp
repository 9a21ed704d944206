// The program in a pseudo-terminal, browsing directories that anyone could have
// filled: names that try to drive the terminal, entries that are not files,
// missing permissions, entries that vanish, destinations that cannot be
// written, and directories that are very large or very deep. Whatever the
// directory holds, the grid stays in place, the terminal obeys only the
// program, nothing hangs and no table is lost or left half written.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pty_harness.h"
#include "support/bitmap_builder.h"
#include "support/data_file_decoder.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

using namespace typed;
using namespace shown;

// The terminal's palette indexes of the colours the browser uses (red and blue
// trade places between the console's numbering and the terminal's).
constexpr int terminalBlue = 4;
constexpr int terminalGreen = 2;
constexpr int terminalWhite = 15;
constexpr int terminalYellow = 11;

const std::vector<Rgb>& twoPixels() {
    static const std::vector<Rgb> pixels = {{0xFF, 0x00, 0x00}, {0x00, 0x00, 0xFF}};
    return pixels;
}

std::string twoPixelBitmap() { return buildBitmap24(2, 1, twoPixels()); }

std::string_view endingOf(int format) {
    return format == 1 ? "_16.txt" : format == 2 ? ".txt" : "_RLE.txt";
}

// The terminal obeyed nothing but the grid's own sequences: no byte of a name
// went out as a control, no title or mode was set, nothing scrolled.
::testing::AssertionResult terminalObeyedOnlyTheGrid(const PtyProgram& program) {
    if (const std::string foreign = foreignControlIn(program.output()); !foreign.empty())
        return ::testing::AssertionFailure() << "foreign control in the output: " << foreign;
    if (!program.screen().otherPropertiesSet().empty())
        return ::testing::AssertionFailure()
               << "the terminal was told " << program.screen().otherPropertiesSet().front();
    if (program.screen().linesScrolledOff() != 0)
        return ::testing::AssertionFailure() << "the terminal scrolled";
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            if (program.screen().width(row, column) != 1)
                return ::testing::AssertionFailure() << "a wide cell at " << row << ", " << column;
    return ::testing::AssertionSuccess();
}

// The browser's fixed rows and its colours: banner and header on white, every
// list and status cell on blue but the highlight, the ruler whole on row 24.
::testing::AssertionResult browserGridIntact(const PtyProgram& program, int highlightedRow) {
    const VirtualTerminal& t = program.screen();
    if (!program.rowText(1).starts_with(shown::banner) || !program.rowText(1).ends_with(" =="))
        return ::testing::AssertionFailure() << "banner moved:\n" << screenDump(program);
    if (!program.rowText(2).starts_with(browserHeader))
        return ::testing::AssertionFailure() << "header moved:\n" << screenDump(program);
    if (!program.rowText(3).starts_with("Path: "))
        return ::testing::AssertionFailure() << "path row moved:\n" << screenDump(program);
    if (program.rowText(24) != std::string(80, '='))
        return ::testing::AssertionFailure() << "ruler moved:\n" << screenDump(program);
    for (int column = 1; column <= 80; ++column) {
        for (const int row : {1, 2, 24}) {
            if (t.background(row, column) != indexedColour(terminalWhite))
                return ::testing::AssertionFailure()
                       << "row " << row << " column " << column << " lost its white background";
        }
        for (int row = 3; row <= 25; ++row) {
            if (row == 24 || row == highlightedRow) continue;
            if (t.background(row, column) != indexedColour(terminalBlue))
                return ::testing::AssertionFailure()
                       << "row " << row << " column " << column << " is not on blue";
        }
    }
    return ::testing::AssertionSuccess();
}

// A highlighted file row: the name field in green on yellow from column 5 to
// 62, the width in column 63.
::testing::AssertionResult fileHighlightIntact(const PtyProgram& program, int row,
                                               char32_t firstWidthDigit) {
    const VirtualTerminal& t = program.screen();
    for (int column = 5; column <= 62; ++column) {
        if (t.foreground(row, column) != indexedColour(terminalGreen) ||
            t.background(row, column) != indexedColour(terminalYellow))
            return ::testing::AssertionFailure()
                   << "column " << column << " of the highlight is not green on yellow";
    }
    if (t.character(row, 63) != firstWidthDigit)
        return ::testing::AssertionFailure()
               << "the width does not start in column 63: '" << program.rowText(row) << "'";
    return ::testing::AssertionSuccess();
}

// The name as the table's name line must hold it: every control character
// (C0, DEL, and C1 written as UTF-8) as "?", every other byte as it is.
std::string nameInComment(std::string_view name) {
    std::string shown;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const bool c1 = byte == 0xC2 && i + 1 < name.size() &&
                        static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(name[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            shown += '?';
            if (c1) ++i;
        } else {
            shown += name[i];
        }
    }
    return shown;
}

// The data file as a table of the two pixels, whole as it stands: its name
// line holds the name with its control characters made harmless, so no byte
// of a name can break a line of the table.
::testing::AssertionResult holdsTheTwoPixels(const std::string& file, const std::string& name,
                                             int format) {
    const std::string text = readFile(file);
    const std::string nameLine = "\r\nbildname:     'originalname: " + nameInComment(name) + "\r\n";
    if (text.find(nameLine) == std::string::npos)
        return ::testing::AssertionFailure() << "no name line with the name in " << file;
    const DecodedDataFile decoded = decodeDataFile(text, format);
    if (!decoded.ok()) return ::testing::AssertionFailure() << decoded.problem;
    if (decoded.words != wordsOf(twoPixels()))
        return ::testing::AssertionFailure() << "the words differ";
    return ::testing::AssertionSuccess();
}

// ---- Names ---------------------------------------------------------------------

struct NameCase {
    const char* what;
    std::string name;   // the bytes on disk
    std::string shown;  // what the terminal shows for it, every character in one cell
    int format;
};

std::vector<NameCase> hostileNames() {
    const std::string s(substitute);
    return {
        {"ESC with colour and clear", "e\x1b[31m\x1b[2Jsc.bmp", "e" + s + "[31m" + s + "[2Jsc.bmp",
         1},
        {"window title and BEL", "t\x1b]0;owned\x07itle.bmp", "t" + s + "]0;owned" + s + "itle.bmp",
         2},
        {"cursor home and save",
         "h\x1b[1;1H\x1b"
         "7ome.bmp",
         "h" + s + "[1;1H" + s + "7ome.bmp", 3},
        {"CR", "car\rriage.bmp", "car" + s + "riage.bmp", 1},
        {"LF", "line\nfeed.bmp", "line" + s + "feed.bmp", 2},
        {"tab", "ta\tb.bmp", "ta" + s + "b.bmp", 3},
        {"DEL and backspace", "de\x7fl\x08.bmp", "de" + s + "l" + s + ".bmp", 1},
        {"C1 CSI as UTF-8",
         "c\xc2\x9b"
         "31mone.bmp",
         "c" + s + "31mone.bmp", 2},
        {"C1 bytes alone",
         "r\x9b"
         "2J\x8d\x84.bmp",
         "r" + s + "2J" + s + s + ".bmp", 3},
        {"invalid UTF-8", "\xff\xfe\xc0\xaf\xed\xa0\x80x.bmp", s + s + s + s + s + s + s + "x.bmp",
         1},
        {"cut UTF-8 sequence", "cut\xe4\xb8.bmp", "cut" + s + s + ".bmp", 2},
        {"CJK", "\xe4\xb8\xad\xe6\x96\x87.bmp", s + s + ".bmp", 3},
        {"emoji", "smile\xf0\x9f\x98\x80.bmp", "smile" + s + ".bmp", 1},
        {"combining accent", "e\xcc\x81t\xc3\xa9.bmp", "e" + s + "t\xc3\xa9.bmp", 2},
        {"letters shown as they are", "caf\xc3\xa9-\xce\xa9mega.bmp",
         "caf\xc3\xa9-\xce\xa9mega.bmp", 3},
    };
}

// Each name alone in its directory: listed on row 6 after "." and "..", shown
// on every screen with nothing shifted, and converted into name + ending.
TEST(HostileNames, AreShownAsTextOnEveryScreenAndStillConvert) {
    for (const NameCase& c : hostileNames()) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        ASSERT_TRUE(writeFile(directory.path() + "/" + c.name, twoPixelBitmap()));
        PtyProgram program(optionsIn(directory.path()));
        ASSERT_EQ(waitForStart(program), "");
        program.send(std::string(down) + std::string(down));
        ASSERT_TRUE(waitForStatus(program, c.shown)) << screenDump(program);
        finishFrame(program);

        EXPECT_TRUE(program.rowText(6).starts_with("    " + c.shown + " ")) << program.rowText(6);
        EXPECT_TRUE(fileHighlightIntact(program, 6, U'2'));
        EXPECT_EQ(program.screen().character(6, 70), U'1') << "height in its column";
        EXPECT_EQ(program.screen().character(6, 77), U'2') << "bit count in its column";
        EXPECT_EQ(trimmed(program.rowText(25)), directory.path() + "/" + c.shown);
        EXPECT_TRUE(browserGridIntact(program, 6));
        EXPECT_FALSE(program.screen().cursorVisible());

        const Conversion conversion = convertHighlighted(program, c.format);
        ASSERT_EQ(conversion.menuRows.size(), 25u) << "no menu:\n" << screenDump(program);
        EXPECT_EQ(trimmed(conversion.menuRows[7]), c.shown) << "menu row 8";
        EXPECT_TRUE(conversion.menuRows[9].starts_with("             1. Bascom Data 16 Bit"));
        EXPECT_TRUE(conversion.menuRows[19].find(prompt) == 28) << conversion.menuRows[19];
        EXPECT_EQ(conversion.menuCursorRow, 20);
        EXPECT_EQ(conversion.menuCursorColumn, 52);
        ASSERT_TRUE(conversion.reachedResult) << screenDump(program);
        EXPECT_EQ(trimmed(conversion.resultRows[7]), c.shown) << "source row 8";
        EXPECT_EQ(trimmed(conversion.resultRows[10]), c.shown + std::string(endingOf(c.format)))
            << "destination row 11";
        EXPECT_EQ(trimmed(conversion.resultRows[15]), "!!! Done !!!");
        EXPECT_TRUE(conversion.backInBrowser) << screenDump(program);

        const std::string destination =
            directory.path() + "/" + c.name + std::string(endingOf(c.format));
        EXPECT_TRUE(holdsTheTwoPixels(destination, c.name, c.format));
        EXPECT_TRUE(temporariesIn(directory.path()).empty());
        EXPECT_TRUE(browserGridIntact(program, 6));
        EXPECT_TRUE(terminalObeyedOnlyTheGrid(program));
        EXPECT_EQ(endWithEsc(program), "");
    }
}

// The longest name a directory entry may have: cut on every screen, and no
// destination can be made for it, which the result screen says. A name that
// leaves exactly room for the ending converts, its temporary copy shortened.
TEST(HostileNames, LongestNamesAreCutOnScreenAndTheirDestinationIsExactOrRefused) {
    TemporaryDirectory directory;
    const std::string longest = std::string(251, 'n') + ".bmp";        // 255 bytes
    const std::string roomForEnding = std::string(244, 'r') + ".bmp";  // 248 + "_16.txt" = 255
    ASSERT_TRUE(writeFile(directory.path() + "/" + longest, twoPixelBitmap()));
    ASSERT_TRUE(writeFile(directory.path() + "/" + roomForEnding, twoPixelBitmap()));
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_EQ(waitForStart(program), "");
    program.send(std::string(down) + std::string(down));
    ASSERT_TRUE(waitForStatus(program, std::string(69, 'n') + "~")) << screenDump(program);
    finishFrame(program);
    EXPECT_TRUE(program.rowText(6).starts_with("    " + std::string(56, 'n') + "~ "))
        << program.rowText(6);
    EXPECT_EQ(trimmed(program.rowText(25)), ".../" + std::string(69, 'n') + "~");
    EXPECT_TRUE(browserGridIntact(program, 6));

    // Names of 80 characters and more fill menu row 8 and push what follows down a row.
    const Conversion refused = convertHighlighted(program, 1, 21);
    ASSERT_EQ(refused.menuRows.size(), 25u) << screenDump(program);
    EXPECT_EQ(refused.menuRows[7], std::string(76, 'n') + ".bmp");
    EXPECT_TRUE(refused.menuRows[10].starts_with("             1. Bascom Data 16 Bit"));
    EXPECT_EQ(refused.menuCursorRow, 21);
    ASSERT_TRUE(refused.reachedResult) << screenDump(program);
    EXPECT_EQ(refused.resultRows[7], std::string(76, 'n') + ".bmp");
    EXPECT_EQ(refused.resultRows[11], std::string(69, 'n') + ".bmp_16.txt");
    EXPECT_EQ(trimmed(refused.resultRows[15]),
              "!!! Not written: the name is too long for the file system !!!");
    EXPECT_EQ(trimmed(refused.resultRows[17]), "no table was written");
    EXPECT_TRUE(refused.backInBrowser);

    program.send(down);
    ASSERT_TRUE(waitForStatus(program, std::string(69, 'r') + "~"));
    const Conversion converted = convertHighlighted(program, 1, 21);
    ASSERT_TRUE(converted.reachedResult) << screenDump(program);
    EXPECT_EQ(trimmed(converted.resultRows[15]), "!!! Done !!!");
    EXPECT_TRUE(
        holdsTheTwoPixels(directory.path() + "/" + roomForEnding + "_16.txt", roomForEnding, 1));
    const Conversion tooLong = convertHighlighted(program, 3, 21);
    ASSERT_TRUE(tooLong.reachedResult) << screenDump(program);
    EXPECT_EQ(trimmed(tooLong.resultRows[15]),
              "!!! Not written: the name is too long for the file system !!!");
    EXPECT_EQ(trimmed(tooLong.resultRows[17]), "no table was written");

    EXPECT_EQ(entryNames(directory.path()),
              (std::vector<std::string>{longest, roomForEnding, roomForEnding + "_16.txt"}));
    EXPECT_TRUE(terminalObeyedOnlyTheGrid(program));
    EXPECT_EQ(endWithEsc(program), "");
}

// ---- Entries that are not files ----------------------------------------------------

bool makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

TEST(HostileEntries, FifoSocketDeviceLinksAndDirectoryNamedLikeBitmapsAreNeverOpened) {
    TemporaryDirectory directory;
    const std::string d = directory.path() + "/";
    ASSERT_EQ(::mkfifo((d + "a-fifo.bmp").c_str(), 0644), 0);
    ASSERT_TRUE(makeSocket("b-socket.bmp"));  // relative: the test runs inside the directory
    const bool deviceMade =
        ::mknod((d + "c-device.bmp").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!deviceMade) {
        std::printf("mknod not permitted (%s): a link to /dev/null stands in for the device\n",
                    std::strerror(errno));
        ASSERT_EQ(::symlink("/dev/null", (d + "c-device.bmp").c_str()), 0);
    }
    ASSERT_EQ(::symlink("nowhere.bmp", (d + "d-dangling.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("e-loop.bmp", (d + "e-loop.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("f-loop-b.bmp", (d + "f-loop-a.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("f-loop-a.bmp", (d + "f-loop-b.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("a-fifo.bmp", (d + "g-fifo-link.bmp").c_str()), 0);
    ASSERT_EQ(::mkdir((d + "x.bmp").c_str(), 0755), 0);
    ASSERT_TRUE(writeFile(d + "y-real.bmp", twoPixelBitmap()));
    ASSERT_EQ(::symlink("y-real.bmp", (d + "z-link.bmp").c_str()), 0);
    FileEvents opens(directory.path(), IN_OPEN | IN_ACCESS);

    PtyProgram program(optionsIn(directory.path()));
    ASSERT_EQ(waitForStart(program), "");
    finishFrame(program);
    EXPECT_EQ(trimmed(program.rowText(4)), ".");
    EXPECT_EQ(trimmed(program.rowText(5)), "..");
    EXPECT_EQ(trimmed(program.rowText(6)), "x.bmp") << "a directory, listed among the directories";
    EXPECT_TRUE(program.rowText(7).starts_with("    y-real.bmp "));
    EXPECT_TRUE(program.rowText(8).starts_with("    z-link.bmp "));
    EXPECT_EQ(program.screen().character(8, 63), U'2') << "a link to a bitmap is one";
    for (int row = 9; row <= 23; ++row) EXPECT_EQ(trimmed(program.rowText(row)), "") << row;
    EXPECT_TRUE(browserGridIntact(program, 4));

    // Enter on every entry there is, and Down past the last one.
    ASSERT_TRUE(highlight(program, 2, "/x.bmp"));
    program.send(enter);
    ASSERT_TRUE(waitForPath(program, directory.path() + "/x.bmp"));
    program.send(std::string(down) + std::string(enter));  // ".." back
    ASSERT_TRUE(waitForPath(program, directory.path()));
    ASSERT_TRUE(highlight(program, 4, "/z-link.bmp"));
    finishFrame(program);
    const std::size_t before = program.bytesReceived();
    program.send(down);
    program.settle(100ms);
    EXPECT_EQ(program.bytesReceived(), before) << "Down on the last entry redraws nothing";
    const Conversion conversion = convertHighlighted(program, 2);
    ASSERT_TRUE(conversion.reachedResult) << screenDump(program);
    EXPECT_EQ(endWithEsc(program), "");

    // What the program opened: the bitmap (also through its link), the
    // directory it went into, and the table it wrote, through a temporary with
    // a name or one without (which the system names "#" and its inode).
    for (const std::string& name : opens.take()) {
        EXPECT_TRUE(name == "y-real.bmp" || name == "z-link.bmp" || name == "x.bmp" ||
                    name.starts_with(".z-link.bmp.txt.") || name.starts_with("#"))
            << name << " was opened";
    }
    EXPECT_EQ(trimmed(conversion.resultRows[15]), "!!! Done !!!");
    EXPECT_TRUE(holdsTheTwoPixels(d + "z-link.bmp.txt", "z-link.bmp", 2));
}

// ---- Permissions -------------------------------------------------------------------

// The user to run the program as so that permissions apply: none when the
// tests' own user is subject to them; nobody when the tests run as root.
std::optional<std::pair<uid_t, gid_t>> userSubjectToPermissions() {
    if (!ignoresPermissions()) return std::nullopt;
    return std::pair<uid_t, gid_t>{65534, 65534};
}

// Gives the whole tree to user, so that the permission bits that the test sets
// are the owner's bits for the program.
void handOver(const std::string& path, const std::optional<std::pair<uid_t, gid_t>>& user) {
    if (!user) return;
    (void)::lchown(path.c_str(), user->first, user->second);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    for (const std::string& name : entryNames(path)) handOver(path + "/" + name, user);
}

// Whether user may run the program where it was built: a checkout inside a
// directory closed to others (a home directory of mode 0700, a private
// temporary directory) keeps it out of reach of nobody.
bool userCanRunProgram(const std::pair<uid_t, gid_t>& user) {
    const std::string program = programPath();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.second) != 0 || ::setuid(user.first) != 0)
            ::_exit(2);
        ::_exit(::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the program so that permissions apply to it; a message and false when
// that is not possible here.
bool permissionsCanApply(PtyOptions& options, const std::string& tree) {
    const auto user = userSubjectToPermissions();
    if (user && ::geteuid() != 0) return false;
    if (user && !userCanRunProgram(*user)) {
        std::printf(
            "user %u cannot reach %s (a directory above it is closed to others), so the "
            "program cannot run as a user that permissions apply to\n",
            static_cast<unsigned>(user->first), programPath().c_str());
        return false;
    }
    options.user = user;
    handOver(tree, user);
    return true;
}

TEST(HostilePermissions, UnreadableFileIsRefusedAndClosedDirectoriesAreNotEntered) {
    TemporaryDirectory directory;
    const std::string d = directory.path() + "/";
    ASSERT_EQ(::mkdir((d + "no-exec").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((d + "sealed").c_str(), 0700), 0);
    ASSERT_TRUE(writeFile(d + "secret.bmp", twoPixelBitmap()));
    PtyOptions options = optionsIn(directory.path());
    if (!permissionsCanApply(options, directory.path()))
        GTEST_SKIP() << "permissions do not apply here and the user cannot be changed";
    ASSERT_EQ(::chmod((d + "no-exec").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((d + "sealed").c_str(), 0000), 0);
    ASSERT_EQ(::chmod((d + "secret.bmp").c_str(), 0200), 0);

    PtyProgram program(options);
    ASSERT_EQ(waitForStart(program), "");
    finishFrame(program);
    EXPECT_TRUE(program.rowText(8).starts_with("    secret.bmp ")) << screenDump(program);
    EXPECT_EQ(program.screen().character(8, 63), U'0') << "an unreadable file has no size";

    // A file that cannot be read is refused like any other that is not a bitmap.
    ASSERT_TRUE(highlight(program, 4, "/secret.bmp"));
    program.send(enter);
    ASSERT_TRUE(waitForTextAnywhere(program, refusal)) << screenDump(program);
    program.send(left);
    ASSERT_TRUE(waitForBrowser(program));
    EXPECT_TRUE(waitForStatus(program, "/secret.bmp")) << "the highlight stays";
    EXPECT_TRUE(browserGridIntact(program, 8));

    // Directories that cannot be entered keep the browser where it is.
    for (const auto& [downs, name] : {std::pair{2, "/no-exec"}, std::pair{3, "/sealed"}}) {
        SCOPED_TRACE(name);
        program.send(std::string(up) + std::string(up) + std::string(up) + std::string(up));
        ASSERT_TRUE(highlight(program, downs, name));
        program.send(enter);
        ASSERT_TRUE(waitForStatus(program, "/.")) << screenDump(program);
        EXPECT_EQ(trimmed(program.rowText(3)), "Path: " + directory.path());
        EXPECT_TRUE(browserGridIntact(program, 4));
    }
    EXPECT_EQ(endWithEsc(program), "");
}

// A directory that may be entered but not read: it lists only "." and "..",
// so the user gets back out the way they came.
TEST(HostilePermissions, DirectoryThatCanBeEnteredButNotReadCanBeLeft) {
    TemporaryDirectory directory;
    const std::string inside = directory.path() + "/no-read";
    ASSERT_EQ(::mkdir(inside.c_str(), 0700), 0);
    ASSERT_TRUE(writeFile(inside + "/hidden-away.bmp", twoPixelBitmap()));
    PtyOptions options = optionsIn(directory.path());
    if (!permissionsCanApply(options, directory.path()))
        GTEST_SKIP() << "permissions do not apply here and the user cannot be changed";
    ASSERT_EQ(::chmod(inside.c_str(), 0300), 0);

    PtyProgram program(options);
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(highlight(program, 2, "/no-read"));
    program.send(enter);
    ASSERT_TRUE(waitForPath(program, inside));
    finishFrame(program);
    EXPECT_EQ(trimmed(program.rowText(4)), ".") << screenDump(program);
    EXPECT_EQ(trimmed(program.rowText(5)), "..");
    EXPECT_EQ(trimmed(program.rowText(6)), "");
    EXPECT_TRUE(browserGridIntact(program, 4));
    program.send(std::string(down) + std::string(enter));
    EXPECT_TRUE(waitForPath(program, directory.path())) << screenDump(program);
    EXPECT_EQ(endWithEsc(program), "");
}

// ---- Entries that change under the browser -------------------------------------

struct ChangeCase {
    const char* what;
    bool directory;  // the highlighted entry "sub" is a directory, else the bitmap "pic.bmp"
    void (*change)(const std::string& path);
    bool refused;             // Enter leads to the refusal message
    std::string rowSixAfter;  // row 6 of the browser that follows, trimmed
};

void removeFile(const std::string& path) { ::unlink(path.c_str()); }
void removeDirectory(const std::string& path) { ::rmdir(path.c_str()); }
void fileToFifo(const std::string& path) {
    ::unlink(path.c_str());
    ::mkfifo(path.c_str(), 0644);
}
void fileToDirectory(const std::string& path) {
    ::unlink(path.c_str());
    ::mkdir(path.c_str(), 0755);
}
void directoryToFile(const std::string& path) {
    ::rmdir(path.c_str());
    writeFile(path, "now a file");
}
void directoryToFifo(const std::string& path) {
    ::rmdir(path.c_str());
    ::mkfifo(path.c_str(), 0644);
}

// Between the listing and the Enter the highlighted entry goes away or turns
// into something else: the file is refused, the directory is not entered, and
// the browser that follows shows the directory as it is now.
TEST(HostileChanges, EntryThatChangesBeforeEnterIsRefusedOrNotEntered) {
    const std::vector<ChangeCase> cases = {
        {"bitmap removed", false, removeFile, true, ""},
        {"bitmap replaced by a FIFO", false, fileToFifo, true, ""},
        {"bitmap replaced by a directory", false, fileToDirectory, true, "pic.bmp"},
        {"directory removed", true, removeDirectory, false, ""},
        {"directory replaced by a file", true, directoryToFile, false, ""},
        {"directory replaced by a FIFO", true, directoryToFifo, false, ""},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        const std::string name = c.directory ? "sub" : "pic.bmp";
        const std::string path = directory.path() + "/" + name;
        if (c.directory) {
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        } else {
            ASSERT_TRUE(writeFile(path, twoPixelBitmap()));
        }
        PtyProgram program(optionsIn(directory.path()));
        ASSERT_EQ(waitForStart(program), "");
        ASSERT_TRUE(highlight(program, 2, "/" + name));
        c.change(path);
        FileEvents opens(directory.path(), IN_OPEN | IN_ACCESS);
        program.send(enter);
        if (c.refused) {
            ASSERT_TRUE(waitForTextAnywhere(program, refusal)) << screenDump(program);
            program.send(left);
            ASSERT_TRUE(waitForBrowser(program)) << screenDump(program);
        } else {
            ASSERT_TRUE(waitForStatus(program, "/.")) << screenDump(program);
            finishFrame(program);
        }
        EXPECT_EQ(trimmed(program.rowText(3)), "Path: " + directory.path());
        EXPECT_EQ(trimmed(program.rowText(6)), c.rowSixAfter) << screenDump(program);
        EXPECT_TRUE(browserGridIntact(program, c.refused ? 6 : 4));
        EXPECT_TRUE(opens.take().empty()) << "nothing was opened";
        EXPECT_EQ(endWithEsc(program), "");
    }
}

// The directory shown, and its parent, removed: the next key takes the browser
// to the nearest directory above that still exists, with its first entry
// highlighted, instead of an empty list that only Esc could leave. The same
// holds for a directory removed while the menu was up.
TEST(HostileChanges, CurrentDirectoryRemovedTakesTheBrowserToTheNearestOneThatExists) {
    TemporaryDirectory directory;
    const std::string kept = directory.path() + "/kept";
    const std::string doomed = kept + "/doomed";
    ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(doomed.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((doomed + "/deeper").c_str(), 0755), 0);
    ASSERT_TRUE(writeFile(doomed + "/deeper/pic.bmp", twoPixelBitmap()));
    ASSERT_TRUE(writeFile(kept + "/other.bmp", twoPixelBitmap()));
    PtyProgram program(optionsIn(doomed + "/deeper"));
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(highlight(program, 2, "/pic.bmp"));
    ASSERT_EQ(::unlink((doomed + "/deeper/pic.bmp").c_str()), 0);
    ASSERT_EQ(::rmdir((doomed + "/deeper").c_str()), 0);
    ASSERT_EQ(::rmdir(doomed.c_str()), 0);
    program.send(up);
    ASSERT_TRUE(waitForPath(program, kept)) << screenDump(program);
    ASSERT_TRUE(waitForStatus(program, "/.")) << screenDump(program);
    finishFrame(program);
    EXPECT_TRUE(browserGridIntact(program, 4)) << screenDump(program);
    EXPECT_TRUE(program.rowText(6).starts_with("    other.bmp")) << screenDump(program);

    // Removed while the menu is up: back in the browser, the parent is shown.
    ASSERT_EQ(::mkdir(doomed.c_str(), 0755), 0);
    ASSERT_TRUE(writeFile(doomed + "/pic.bmp", twoPixelBitmap()));
    program.send(down);  // "..", then "doomed", after "."
    ASSERT_TRUE(waitForStatus(program, "/..")) << screenDump(program);
    ASSERT_TRUE(highlight(program, 1, "/doomed")) << screenDump(program);
    program.send(enter);
    ASSERT_TRUE(waitForPath(program, doomed)) << screenDump(program);
    ASSERT_TRUE(highlight(program, 2, "/pic.bmp"));
    program.send(enter);
    ASSERT_TRUE(waitForMenu(program)) << screenDump(program);
    ASSERT_EQ(::unlink((doomed + "/pic.bmp").c_str()), 0);
    ASSERT_EQ(::rmdir(doomed.c_str()), 0);
    program.send(esc);
    ASSERT_TRUE(waitForPath(program, kept)) << screenDump(program);
    ASSERT_TRUE(waitForStatus(program, "/.")) << screenDump(program);
    EXPECT_TRUE(terminalObeyedOnlyTheGrid(program));
    EXPECT_EQ(endWithEsc(program), "");
}

// ---- Destinations that cannot be written ---------------------------------------------

struct WriteFailureCase {
    const char* what;
    std::string failure;  // the reason the result screen gives
    std::optional<std::uint64_t> fileSizeLimit;
    void (*prepare)(const std::string& directory);
};

constexpr std::string_view oldTable = "'the table made last week\r\n";

void protectDirectory(const std::string& directory) { ::chmod(directory.c_str(), 0555); }
void protectDestination(const std::string& directory) {
    ::chmod((directory + "/pic.bmp_16.txt").c_str(), 0444);
}
void nothingMore(const std::string&) {}

// The largest picture, so that a limit on the file size cuts its table.
std::string largestBitmap() { return buildBitmap24(176, 132, randomPixels(5, 176 * 132, 6)); }

// The largest picture with last week's table of it, and a small picture beside them.
void writePictureWithOldTable(const std::string& directory) {
    ASSERT_TRUE(writeFile(directory + "/pic.bmp", largestBitmap()));
    ASSERT_TRUE(writeFile(directory + "/pic.bmp_16.txt", oldTable));
    ASSERT_TRUE(writeFile(directory + "/small.bmp", twoPixelBitmap()));
}

TEST(HostileDestinations, FailedWriteIsShownAndTheOldTableStaysWithoutTemporaries) {
    const std::vector<WriteFailureCase> cases = {
        {"write-protected destination", "the file is write-protected", std::nullopt,
         protectDestination},
        {"file-size limit", "file size limit reached", 8192, nothingMore},
    };
    for (const WriteFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        const std::string d = directory.path() + "/";
        ASSERT_NO_FATAL_FAILURE(writePictureWithOldTable(directory.path()));
        PtyOptions options = optionsIn(directory.path());
        options.fileSizeLimit = c.fileSizeLimit;
        c.prepare(directory.path());
        struct stat before {};
        ASSERT_EQ(::stat((d + "pic.bmp_16.txt").c_str(), &before), 0);

        PtyProgram program(options);
        ASSERT_EQ(waitForStart(program), "");
        ASSERT_TRUE(highlight(program, 2, "/pic.bmp"));
        const Conversion failed = convertHighlighted(program, 1);
        ASSERT_TRUE(failed.reachedResult) << screenDump(program);
        EXPECT_EQ(trimmed(failed.resultRows[15]), "!!! Not written: " + c.failure + " !!!");
        EXPECT_EQ(trimmed(failed.resultRows[17]), "pic.bmp_16.txt is unchanged");
        EXPECT_TRUE(failed.backInBrowser);
        EXPECT_EQ(readFile(d + "pic.bmp_16.txt"), oldTable);
        struct stat after {};
        ASSERT_EQ(::stat((d + "pic.bmp_16.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the very same file";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(temporariesIn(directory.path()), std::vector<std::string>{});

        // A table the limit leaves room for is written as ever.
        if (c.fileSizeLimit) {
            ASSERT_TRUE(highlight(program, 1, "/small.bmp"));
            const Conversion small = convertHighlighted(program, 1);
            EXPECT_EQ(trimmed(small.resultRows.at(15)), "!!! Done !!!");
            EXPECT_TRUE(holdsTheTwoPixels(d + "small.bmp_16.txt", "small.bmp", 1));
        }
        EXPECT_EQ(endWithEsc(program), "");
    }
}

// In a directory the user may not write, no temporary can stand beside the
// table; a table the user may write is then rewritten in place, the room for
// it reserved first, so that a full disk leaves it untouched. A picture
// without a table there gets none, and the screen says why.
TEST(HostileDestinations, WriteProtectedDirectoryRewritesAWritableTableInPlace) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> faults;
        std::string failure;  // "" when the table is rewritten whole
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"nothing fails", {}, "", ""},
        {"no room for the new table",
         {{"FALLOCATE", "ENOSPC"}},
         "disk full",
         "pic.bmp_16.txt is unchanged"},
        {"the quota is used up",
         {{"FALLOCATE", "EDQUOT"}},
         "disk quota exceeded",
         "pic.bmp_16.txt is unchanged"},
        {"a write fails halfway",
         {{"WRITE", "EIO@16384"}},
         "write error",
         "pic.bmp_16.txt may be incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        const std::string d = directory.path() + "/";
        ASSERT_NO_FATAL_FAILURE(writePictureWithOldTable(directory.path()));
        PtyOptions options = optionsIn(directory.path());
        if (!c.faults.empty()) options.environment = ioFaults("pic.bmp_16.txt", c.faults);
        if (!permissionsCanApply(options, directory.path()))
            GTEST_SKIP() << "permissions do not apply to the program here";
        protectDirectory(directory.path());
        struct stat before {};
        ASSERT_EQ(::stat((d + "pic.bmp_16.txt").c_str(), &before), 0);

        PtyProgram program(options);
        ASSERT_EQ(waitForStart(program), "");
        ASSERT_TRUE(highlight(program, 2, "/pic.bmp"));
        const Conversion run = convertHighlighted(program, 1);
        ASSERT_TRUE(run.reachedResult) << screenDump(program);
        struct stat after {};
        ASSERT_EQ(::stat((d + "pic.bmp_16.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the very same file";
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (c.failure.empty()) {
            EXPECT_EQ(trimmed(run.resultRows[15]), done);
            const DecodedDataFile table = decodeDataFile(readFile(d + "pic.bmp_16.txt"), 1);
            EXPECT_TRUE(table.ok()) << table.problem;
            EXPECT_TRUE(table.words == wordsOf(randomPixels(5, 176 * 132, 6)));
        } else {
            EXPECT_EQ(trimmed(run.resultRows[15]), "!!! Not written: " + c.failure + " !!!");
            EXPECT_EQ(trimmed(run.resultRows[17]), c.detail);
            if (c.detail.ends_with("unchanged")) {
                EXPECT_EQ(readFile(d + "pic.bmp_16.txt"), oldTable);
            }
        }
        // Beside it, a picture without a table gets none.
        ASSERT_TRUE(highlight(program, 1, "/small.bmp"));
        const Conversion refused = convertHighlighted(program, 1);
        ASSERT_TRUE(refused.reachedResult) << screenDump(program);
        EXPECT_EQ(trimmed(refused.resultRows[15]),
                  "!!! Not written: the directory is write-protected !!!");
        EXPECT_EQ(trimmed(refused.resultRows[17]), "no table was written");
        EXPECT_FALSE(pathExists(d + "small.bmp_16.txt"));
        EXPECT_EQ(temporariesIn(directory.path()), std::vector<std::string>{});
        EXPECT_EQ(endWithEsc(program), "");
    }
}

// A link where the table goes, in a directory that anyone may write (sticky,
// as /tmp): followed when the user made it, or when what it names belongs to
// the link's owner. One that names a file of somebody else (here the user's
// own) is refused, even from the directory's owner, and neither it nor the
// file it aims at changes.
TEST(HostileDestinations, PlantedLinkIsFollowedOnlyToAFileOfItsOwnOwner) {
    constexpr uid_t stranger = 12345;
    struct Case {
        const char* what;
        bool linkOfTheUser;   // otherwise of the stranger, or of the directory's owner
        bool linkOfTheOwner;
        bool victimOfTheLinksOwner;  // otherwise the user's
        bool followed;
    };
    const Case cases[] = {
        {"a link of another user to the user's file", false, false, false, false},
        {"a link of the directory's owner to the user's file", false, true, false, false},
        {"a link of the user", true, false, false, true},
        {"a link of another user to a file of their own", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory top;
        const std::string shared = top.path() + "/shared";
        const std::string victim = top.path() + "/victim.txt";
        ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
        ASSERT_TRUE(writeFile(shared + "/pic.bmp", twoPixelBitmap()));
        ASSERT_TRUE(writeFile(victim, "someone's file\n"));
        ASSERT_EQ(::symlink(victim.c_str(), (shared + "/pic.bmp_16.txt").c_str()), 0);
        PtyOptions options = optionsIn(shared);
        if (::geteuid() != 0 || !permissionsCanApply(options, top.path()) || !options.user)
            GTEST_SKIP() << "needs the privilege to hand files to other users";
        // The directory is root's and open to all; the link is made by whom the case says.
        ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const uid_t linkOwner = c.linkOfTheUser    ? options.user->first
                                : c.linkOfTheOwner ? 0
                                                   : stranger;
        ASSERT_EQ(::lchown((shared + "/pic.bmp_16.txt").c_str(), linkOwner, linkOwner), 0);
        if (c.victimOfTheLinksOwner) {
            // Open to all, so that the user may write it once the link is followed.
            ASSERT_EQ(::chown(victim.c_str(), linkOwner, linkOwner), 0);
            ASSERT_EQ(::chmod(victim.c_str(), 0666), 0);
        }

        PtyProgram program(options);
        ASSERT_EQ(waitForStart(program), "");
        ASSERT_TRUE(highlight(program, 2, "/pic.bmp"));
        const Conversion run = convertHighlighted(program, 1);
        ASSERT_TRUE(run.reachedResult) << screenDump(program);
        char target[512] = {};
        EXPECT_GT(::readlink((shared + "/pic.bmp_16.txt").c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), victim) << "the link itself stays";
        if (c.followed) {
            EXPECT_EQ(trimmed(run.resultRows[15]), done);
            EXPECT_TRUE(holdsTheTwoPixels(victim, "pic.bmp", 1));
        } else {
            EXPECT_EQ(trimmed(run.resultRows[15]),
                      "!!! Not written: the name is a link owned by another user !!!");
            EXPECT_EQ(trimmed(run.resultRows[17]), "pic.bmp_16.txt is unchanged");
            EXPECT_EQ(readFile(victim), "someone's file\n");
        }
        EXPECT_EQ(temporariesIn(shared), std::vector<std::string>{});
        EXPECT_EQ(temporariesIn(top.path()), std::vector<std::string>{});
        EXPECT_EQ(endWithEsc(program), "");
    }
}

// Something other than a file where the table would go: it is neither opened
// nor replaced, and the result screen says so.
TEST(HostileDestinations, EntryThatIsNoFileWhereTheTableGoesIsLeftAlone) {
    struct Case {
        const char* what;
        int (*make)(const char* path);
    };
    const std::vector<Case> cases = {
        {"FIFO", [](const char* path) { return ::mkfifo(path, 0644); }},
        {"directory", [](const char* path) { return ::mkdir(path, 0755); }},
        {"link loop", [](const char* path) { return ::symlink(path, path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        const std::string destination = directory.path() + "/pic.bmp_16.txt";
        ASSERT_TRUE(writeFile(directory.path() + "/pic.bmp", twoPixelBitmap()));
        ASSERT_EQ(c.make(destination.c_str()), 0);
        struct stat before {};
        ASSERT_EQ(::lstat(destination.c_str(), &before), 0);
        FileEvents opens(directory.path(), IN_OPEN);
        PtyProgram program(optionsIn(directory.path()));
        ASSERT_EQ(waitForStart(program), "");
        const bool listedAsDirectory = S_ISDIR(before.st_mode);
        ASSERT_TRUE(highlight(program, listedAsDirectory ? 3 : 2, "/pic.bmp"));
        const Conversion conversion = convertHighlighted(program, 1);
        ASSERT_TRUE(conversion.reachedResult) << screenDump(program);
        EXPECT_EQ(trimmed(conversion.resultRows[15]),
                  "!!! Not written: cannot replace the file !!!");
        EXPECT_EQ(endWithEsc(program), "");
        for (const std::string& name : opens.take()) EXPECT_EQ(name, "pic.bmp") << "opened";
        struct stat after {};
        ASSERT_EQ(::lstat(destination.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(temporariesIn(directory.path()), std::vector<std::string>{});
    }
}

// ---- Size: many entries, deep paths, floods of keys --------------------------------

void makeEmptyFiles(const std::string& directory, int count) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%05d.bmp", i);
        const int fd =
            ::open((directory + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
}

std::string listedName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "p%05d.bmp", index);
    return name;
}

// Ten thousand bitmaps: the window shows twenty of them with the highlight on
// top, moves one entry per key and stays put at the top end.
TEST(HostileSizes, TenThousandBitmapsScrollOneEntryPerKey) {
    TemporaryDirectory directory;
    makeEmptyFiles(directory.path(), 10000);
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_EQ(waitForStart(program), "");
    finishFrame(program);
    EXPECT_EQ(trimmed(program.rowText(4)), ".");
    EXPECT_TRUE(program.rowText(23).starts_with("    " + listedName(17) + " "));
    EXPECT_EQ(trimmed(program.rowText(3)), "Path: " + directory.path()) << "a list not cut";
    const std::size_t before = program.bytesReceived();
    program.send(up);
    program.settle(150ms);
    EXPECT_EQ(program.bytesReceived(), before) << "Up on the first entry redraws nothing";

    ASSERT_TRUE(highlight(program, 21, "/" + listedName(19)));
    EXPECT_TRUE(program.rowText(4).starts_with("    " + listedName(19) + " "));
    EXPECT_TRUE(program.rowText(23).starts_with("    " + listedName(38) + " "));
    EXPECT_TRUE(fileHighlightIntact(program, 4, U'0'));
    EXPECT_TRUE(browserGridIntact(program, 4));
    program.send(up);
    ASSERT_TRUE(waitForStatus(program, "/" + listedName(18)));
    finishFrame(program);
    EXPECT_TRUE(program.rowText(4).starts_with("    " + listedName(18) + " "));
    EXPECT_TRUE(terminalObeyedOnlyTheGrid(program));
    EXPECT_EQ(endWithEsc(program), "");
}

// More entries than the list's 16-bit positions can number: the list stops at
// 65,535 entries rather than wrapping round, so the window still shows twenty
// rows under the heading and the highlight where it belongs.
TEST(HostileSizes, MoreEntriesThanTheListCanNumberKeepTheGridInPlace) {
    TemporaryDirectory directory;
    makeEmptyFiles(directory.path(), 65540);
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(waitForBrowser(program)) << screenDump(program);
    EXPECT_EQ(trimmed(program.rowText(4)), ".");
    EXPECT_TRUE(program.rowText(23).starts_with("    " + listedName(17) + " "));
    // The path row says that the list is cut, and how many entries there are.
    EXPECT_TRUE(trimmed(program.rowText(3)).ends_with("  [first 65535 of 65542]"))
        << program.rowText(3);
    EXPECT_TRUE(trimmed(program.rowText(3)).starts_with("Path: "));
    EXPECT_EQ(trimmed(program.rowText(25)), directory.path() + "/.");
    EXPECT_TRUE(browserGridIntact(program, 4));
    ASSERT_TRUE(highlight(program, 3, "/" + listedName(1)));
    EXPECT_TRUE(program.rowText(4).starts_with("    " + listedName(1) + " "));
    EXPECT_TRUE(browserGridIntact(program, 4));
    EXPECT_TRUE(terminalObeyedOnlyTheGrid(program));
    EXPECT_EQ(endWithEsc(program), "");
}

// Keys that pile up while the program is busy: of those waiting at once the
// newest 511 count; a flood of thousands never stalls it, and at the bottom
// end Down does nothing. A terminal holds at most 4095 typed bytes (1365
// cursor keys), so 1000 is as many as can be waiting at one time.
TEST(HostileSizes, KeysPilingUpKeepTheNewest511AndAFloodEndsAtTheBottom) {
    TemporaryDirectory directory;
    constexpr int bitmaps = 530;  // entries 3 to 532
    makeEmptyFiles(directory.path(), bitmaps);
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_EQ(waitForStart(program), "");
    finishFrame(program);

    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += down;
    program.signal(SIGSTOP);
    ASSERT_TRUE(program.waitForStopped());
    program.send(thousand);
    ASSERT_TRUE(program.waitFor([&] { return program.pendingInput() == thousand.size(); }));
    program.signal(SIGCONT);
    ASSERT_TRUE(waitForStatus(program, "/" + listedName(509))) << screenDump(program);  // entry 512
    program.settle(200ms);
    EXPECT_TRUE(waitForStatus(program, "/" + listedName(509))) << "exactly 511 moves";

    std::string flood;
    for (int i = 0; i < 5000; ++i) flood += down;
    ASSERT_TRUE(program.sendFlooding(flood, 120s));
    ASSERT_TRUE(waitForStatus(program, "/" + listedName(bitmaps - 1))) << screenDump(program);
    program.settle(100ms);
    EXPECT_TRUE(program.rowText(23).starts_with("    " + listedName(bitmaps - 1) + " "));
    EXPECT_TRUE(fileHighlightIntact(program, 23, U'0'));
    const std::size_t before = program.bytesReceived();
    program.send(down);
    program.settle(150ms);
    EXPECT_EQ(program.bytesReceived(), before) << "Down on the last entry redraws nothing";
    program.send(up);
    ASSERT_TRUE(waitForStatus(program, "/" + listedName(bitmaps - 2)));
    finishFrame(program);
    EXPECT_TRUE(fileHighlightIntact(program, 22, U'0')) << "the window stays, the highlight moves";
    EXPECT_TRUE(browserGridIntact(program, 22));
    EXPECT_EQ(endWithEsc(program), "");
}

// A hundred directories deep: every screen cuts the path to its room, and a
// picture down there converts into that directory.
TEST(HostileSizes, HundredLevelsDeepKeepEveryScreenInItsRows) {
    TemporaryDirectory directory;
    std::vector<std::string> levels;
    std::string deepest = directory.path();
    for (int level = 1; level <= 100; ++level) {
        char name[40];
        std::snprintf(name, sizeof name, "level-%03d-of-a-deep-tree", level);
        levels.emplace_back(name);
        deepest += "/" + levels.back();
        ASSERT_EQ(::mkdir(deepest.c_str(), 0755), 0) << deepest.size();
    }
    ASSERT_GT(deepest.size(), 2500u);
    ASSERT_TRUE(writeFile(deepest + "/deep.bmp", twoPixelBitmap()));
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_EQ(waitForStart(program), "");
    std::string keys;
    for (int level = 1; level <= 100; ++level) keys += std::string(down) + std::string(down) + "\r";
    keys += std::string(down) + std::string(down);
    ASSERT_TRUE(program.sendFlooding(keys));
    ASSERT_TRUE(waitForStatus(program, "/deep.bmp")) << screenDump(program);
    finishFrame(program);

    const std::string tail80 = deepest.substr(deepest.size() - 80);
    EXPECT_EQ(program.rowText(3), "Path: .." + deepest.substr(deepest.size() - 71) + " ");
    EXPECT_EQ(trimmed(program.rowText(25)), ".../" + levels[98] + "/" + levels[99] + "/deep.bmp");
    EXPECT_TRUE(program.rowText(6).starts_with("    deep.bmp "));
    EXPECT_TRUE(browserGridIntact(program, 6));

    // The path fills row 5 of the menu and of the conversion screen and moves
    // the rows after it down by one.
    const Conversion conversion = convertHighlighted(program, 3, 21);
    ASSERT_EQ(conversion.menuRows.size(), 25u) << screenDump(program);
    EXPECT_EQ(conversion.menuRows[4], tail80);
    EXPECT_EQ(trimmed(conversion.menuRows[8]), "deep.bmp");
    EXPECT_TRUE(conversion.menuRows[10].starts_with("             1. Bascom Data 16 Bit"));
    ASSERT_TRUE(conversion.reachedResult) << screenDump(program);
    EXPECT_EQ(conversion.resultRows[4], tail80);
    EXPECT_EQ(trimmed(conversion.resultRows[8]), "deep.bmp");
    EXPECT_EQ(trimmed(conversion.resultRows[11]), "deep.bmp_RLE.txt");
    EXPECT_EQ(trimmed(conversion.resultRows[15]), "!!! Done !!!");
    EXPECT_TRUE(conversion.backInBrowser);
    EXPECT_TRUE(holdsTheTwoPixels(deepest + "/deep.bmp_RLE.txt", "deep.bmp", 3));
    EXPECT_TRUE(terminalObeyedOnlyTheGrid(program));
    EXPECT_EQ(endWithEsc(program), "");
}

// ---- Keys typed while the program is busy ---------------------------------------------

// Keys typed during a pause or a conversion are not lost and reach the screen
// that reads keys next, in order.
TEST(HostileKeys, KeysTypedDuringPausesAndConversionsReachTheNextScreen) {
    TemporaryDirectory directory;
    const std::string d = directory.path() + "/";
    ASSERT_TRUE(writeFile(d + "a-large.bmp", largestBitmap()));
    ASSERT_TRUE(writeFile(d + "b-not-a-bitmap.bmp", "plain text"));
    ASSERT_TRUE(writeFile(d + "c-small.bmp", twoPixelBitmap()));
    ASSERT_TRUE(writeFile(d + "d-small.bmp", twoPixelBitmap()));
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_EQ(waitForStart(program), "");

    // During the refusal message: Down moves on to the next entry.
    ASSERT_TRUE(highlight(program, 3, "/b-not-a-bitmap.bmp"));
    program.send(enter);
    ASSERT_TRUE(waitForTextAnywhere(program, refusal));
    program.send(down);
    ASSERT_TRUE(waitForBrowser(program));
    EXPECT_TRUE(waitForStatus(program, "/c-small.bmp")) << screenDump(program);

    // During the not-available message: "1" starts the conversion.
    program.send(enter);
    ASSERT_TRUE(program.waitForText(20, prompt));
    program.send("5");
    ASSERT_TRUE(program.waitFor([&] {
        return program.rowText(24).find("function is not available now - coming soon !!!") !=
               std::string::npos;
    }));
    program.send("1");
    ASSERT_TRUE(program.waitFor([&] {
        return program.rowText(16).find("!!! Done !!!") != std::string::npos;
    })) << screenDump(program);
    EXPECT_EQ(trimmed(program.rowText(11)), "c-small.bmp_16.txt");
    program.send(left);
    ASSERT_TRUE(waitForBrowser(program));

    // During a conversion of the largest picture: two Downs, both for the browser.
    ASSERT_TRUE(highlight(program, 0, "/c-small.bmp"));
    program.send(std::string(up) + std::string(up));
    ASSERT_TRUE(waitForStatus(program, "/a-large.bmp"));
    program.send("\r");
    ASSERT_TRUE(program.waitForText(20, prompt));
    program.send("2");
    ASSERT_TRUE(program.waitForText(2, conversionHeader));
    program.send(std::string(down) + std::string(down));
    ASSERT_TRUE(waitForBrowser(program)) << screenDump(program);
    EXPECT_TRUE(waitForStatus(program, "/c-small.bmp")) << screenDump(program);
    const DecodedDataFile table = decodeDataFile(readFile(d + "a-large.bmp.txt"), 2);
    EXPECT_TRUE(table.ok()) << table.problem;
    EXPECT_EQ(table.words, wordsOf(randomPixels(5, 176 * 132, 6)));
    EXPECT_EQ(endWithEsc(program), "");
}

}  // namespace
}  // namespace orvantix::test
