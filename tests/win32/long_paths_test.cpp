#include "platform/win32/rules/long_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvantix::win32 {
namespace {

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
std::string narrow(const std::optional<std::u16string>& text) {
    return text ? narrow(*text) : std::string("(none)");
}

TEST(LongPaths, RootsAreDrivesAndShares) {
    const struct {
        std::u16string path;
        bool root;
    } cases[] = {
        {u"C:\\", true},
        {u"z:/", true},
        {u"C:\\x", false},
        {u"C:", false},
        {u"\\\\srv\\share", true},
        {u"\\\\srv\\share\\", true},
        {u"\\\\srv\\share\\x", false},
        {u"\\\\srv", false},
        {u"", false},
        {u"x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRootPath(c.path), c.root) << narrow(c.path);
}

TEST(LongPaths, SystemDirectoriesTakeTheKeptForm) {
    const struct {
        std::u16string system;
        const char* kept;
    } cases[] = {
        {u"C:\\", "C:\\"},
        {u"C:\\Pictures\\", "C:\\Pictures"},
        {u"C:/a//b/", "C:\\a\\b"},
        {u"\\\\?\\C:\\very\\long", "C:\\very\\long"},
        {u"\\\\?\\C:\\", "C:\\"},
        {u"\\\\?\\UNC\\srv\\share\\x", "\\\\srv\\share\\x"},
        {u"\\\\srv\\share", "\\\\srv\\share\\"},
        {u"Z:\\tmp\\dots...\\", "Z:\\tmp\\dots..."},
        {u"relative\\x", "(none)"},
        {u"\\no-drive", "(none)"},
        {u"C:drive-relative", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(keptDirectoryForm(c.system)), c.kept) << narrow(c.system);
}

TEST(LongPaths, ParentStopsAtTheRoot) {
    const struct {
        std::u16string directory;
        const char* parent;
    } cases[] = {
        {u"C:\\a\\b", "C:\\a"},
        {u"C:\\a", "C:\\"},
        {u"C:\\", "C:\\"},
        {u"\\\\srv\\share\\x", "\\\\srv\\share\\"},
        {u"\\\\srv\\share\\", "\\\\srv\\share\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(parentPath(c.directory)), c.parent) << narrow(c.directory);
}

TEST(LongPaths, NamesResolveFromTheKeptDirectory) {
    const struct {
        std::u16string directory;
        std::u16string name;
        const char* resolved;
    } cases[] = {
        {u"C:\\pics", u"a.bmp", "C:\\pics\\a.bmp"},
        {u"C:\\", u"a.bmp", "C:\\a.bmp"},
        {u"C:\\pics", u".", "C:\\pics"},
        {u"C:\\pics", u"..", "C:\\"},
        {u"C:\\", u"..", "C:\\"},
        {u"C:\\pics", u"sub/x.bmp", "C:\\pics\\sub\\x.bmp"},
        {u"C:\\pics", u"sub\\..\\..\\y", "C:\\y"},
        {u"C:\\pics", u"name.bmp.", "C:\\pics\\name.bmp."},
        {u"C:\\pics", u"name.bmp ", "C:\\pics\\name.bmp "},
        {u"C:\\pics", u"...", "C:\\pics\\..."},
        {u"C:\\pics", u"con.bmp", "C:\\pics\\con.bmp"},
        {u"C:\\pics", u"D:\\other\\..\\z", "D:\\z"},
        {u"C:\\pics", u"\\\\srv\\share\\q", "\\\\srv\\share\\q"},
        {u"C:\\pics", u"\\\\?\\D:\\a\\..\\b", "D:\\a\\..\\b"},
        {u"C:\\pics", u"\\x", "C:\\x"},
        {u"C:\\pics", u"/work/main/../shared\\a.bmp", "C:\\work\\shared\\a.bmp"},
        {u"\\\\srv\\share\\d", u"\\x\\..\\..\\y", "\\\\srv\\share\\y"},
        {u"C:\\pics", u"C:x.bmp", "C:\\pics\\x.bmp"},
        {u"C:\\pics", u"c:..\\x.bmp", "C:\\x.bmp"},
        {u"C:\\pics", u"C:", "C:\\pics"},
        {u"C:\\pics", u"", "(none)"},
        {u"C:\\pics", u"D:x", "(none)"},
        {u"\\\\srv\\share\\d", u"D:x", "(none)"},
        {u"C:\\pics", u"\\\\srv", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(resolvePath(c.directory, c.name)), c.resolved) << narrow(c.name);
}

TEST(LongPaths, ADriveWithoutItsRootOnAnotherDriveGoesOnFromThatDrivesDirectory) {
    const struct {
        std::u16string directory;
        std::u16string name;
        std::optional<char16_t> drive;
    } cases[] = {
        {u"C:\\pics", u"D:x", u'D'},           {u"C:\\pics", u"d:", u'D'},
        {u"\\\\srv\\share", u"c:x", u'C'},     {u"C:\\pics", u"c:x", std::nullopt},
        {u"C:\\pics", u"D:\\x", std::nullopt}, {u"C:\\pics", u"x", std::nullopt},
        {u"C:\\pics", u"\\x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(otherDriveOf(c.directory, c.name), c.drive) << narrow(c.name);
}

TEST(LongPaths, EveryCallUsesTheExtendedForm) {
    EXPECT_EQ(narrow(extendedPath(u"C:\\pics\\a.bmp")), "\\\\?\\C:\\pics\\a.bmp");
    EXPECT_EQ(narrow(extendedPath(u"C:\\")), "\\\\?\\C:\\");
    EXPECT_EQ(narrow(extendedPath(u"\\\\srv\\share\\x")), "\\\\?\\UNC\\srv\\share\\x");
    EXPECT_EQ(narrow(extendedPath(u"\\\\?\\C:\\x")), "\\\\?\\C:\\x");
}

}  // namespace
}  // namespace orvantix::win32
