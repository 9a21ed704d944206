// Patterns in the names a command takes, expanded by the program where the
// shell leaves them as typed: the browser's matching and order, the folder
// kept as typed, and what a pattern that matches nothing does to the call.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/patterns.h"
#include "support/memory_system.h"

namespace orvantix {
namespace {

using test::MemorySystem;
using Names = std::vector<std::string>;

MemorySystem systemOfPictures() {
    MemorySystem system;
    for (const char* name :
         {"b.bmp", "A.BMP", "c.bmp", "x.bmpold", "name.bmp.", "notes.txt", "a1.bmp", "a22.bmp"})
        system.addFile(name, "BM");
    system.addDirectory("dir.bmp");
    system.addDirectory("Bilder");
    system.addFile("Bilder/z.bmp", "BM");
    system.addFile("Bilder/y.bmp", "BM");
    system.addDirectory("Bilder/sub.bmp");
    return system;
}

struct ExpansionCase {
    Names operands;
    Names expanded;
    Names unmatched;
};

TEST(Patterns, ExpandAsTheBrowserMatchesAndSortsWithTheFolderAsTyped) {
    const ExpansionCase cases[] = {
        {{"*.bmp"}, {"A.BMP", "a1.bmp", "a22.bmp", "b.bmp", "c.bmp"}, {}},
        {{"a?.bmp"}, {"a1.bmp"}, {}},
        {{"?.bmp"}, {"A.BMP", "b.bmp", "c.bmp"}, {}},
        {{"Bilder/*.bmp"}, {"Bilder/y.bmp", "Bilder/z.bmp"}, {}},
        {{"*.gif", "c.bmp"}, {"c.bmp"}, {"*.gif"}},
        {{"missing/*.bmp"}, {}, {"missing/*.bmp"}},
        {{"notes.txt", "-", "*.txt"}, {"notes.txt", "-", "notes.txt"}, {}},
        {{"*/y.bmp"}, {"*/y.bmp"}, {}},
    };
    for (const ExpansionCase& c : cases) {
        MemorySystem system = systemOfPictures();
        const Expansion expansion = expandPatterns(c.operands, system);
        EXPECT_EQ(expansion.operands, c.expanded) << c.operands[0];
        EXPECT_EQ(expansion.unmatched, c.unmatched) << c.operands[0];
        EXPECT_EQ(system.currentDirectory(), "/") << c.operands[0];
    }
}

struct VerdictCase {
    std::vector<std::string> arguments;
    int status;
    bool run;
    std::string messages;
};

std::string messagesOf(std::FILE* stream) {
    std::rewind(stream);
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        text.push_back(static_cast<char>(c));
    return text;
}

TEST(Patterns, APatternMatchingNothingFailsTheCallAndAnOutputTakesOneName) {
    const VerdictCase cases[] = {
        {{"convert", "*.bmp"}, 0, true, ""},
        {{"convert", "*.gif"}, 1, false, "orvantix: no picture matches *.gif\n"},
        {{"convert", "*.gif", "c.bmp"}, 1, true, "orvantix: no picture matches *.gif\n"},
        {{"check", "*.tab", "x?.txt"},
         1,
         false,
         "orvantix: no table matches *.tab\norvantix: no table matches x?.txt\n"},
        {{"convert", "-o", "t.txt", "a?.bmp"}, 0, true, ""},
        {{"convert", "-o", "t.txt", "?.bmp"},
         2,
         false,
         "orvantix: --output takes one picture, not 3 (see 'orvantix convert --help')\n"},
    };
    for (const VerdictCase& c : cases) {
        MemorySystem system = systemOfPictures();
        Command command = parseCommandLine(c.arguments, nullptr);
        ASSERT_TRUE(command.usageError.empty()) << command.usageError;
        std::FILE* err = std::tmpfile();
        ASSERT_NE(err, nullptr);
        const PatternVerdict verdict =
            expandCommandPatterns(command, *declarationOf(command.kind), system, err);
        EXPECT_EQ(verdict.status, c.status) << c.arguments[1];
        EXPECT_EQ(verdict.run, c.run) << c.arguments[1];
        EXPECT_EQ(messagesOf(err), c.messages) << c.arguments[1];
        std::fclose(err);
    }
}

}  // namespace
}  // namespace orvantix
