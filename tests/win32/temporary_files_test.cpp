// The Windows backend's temporaries told apart from other names by their
// form, with the process number of their writer.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/rules/temporary_files.h"
#include "platform/win32/rules/wide_text.h"

namespace orvantix::win32 {
namespace {

struct WriterCase {
    const char* name;
    std::uint32_t writer;
};

TEST(TemporaryFiles, AreToldByTheirFormWithTheirWritersNumber) {
    const std::u16string prefix = temporaryPrefix(u"t.txt", 4);
    EXPECT_EQ(prefix, u".t.txt.");
    const WriterCase cases[] = {
        {".t.txt.1234.AbC9xZ", 1234},
        {".t.txt.4294967295.abcdef", 4294967295u},
        {".t.txt.4294967296.abcdef", 0},
        {".t.txt.12345678901.abcdef", 0},
        {".t.txt..abcdef", 0},
        {".t.txt.12a4.abcdef", 0},
        {".t.txt.1234.abcde", 0},
        {".t.txt.1234.abc-ef", 0},
        {".t.txt.1234abcdef", 0},
        {".t.txt2.1234.abcdef", 0},
        {"t.txt.1234.abcdef", 0},
        {".u.txt.1234.abcdef", 0},
        {"t.txt", 0},
    };
    for (const WriterCase& c : cases)
        EXPECT_EQ(temporaryWriterOf(wideFromUtf8(c.name), prefix), c.writer) << c.name;
}

TEST(TemporaryFiles, ALongEntryIsCutAsTheWritersCutIt) {
    const std::u16string entry(300, u'a');
    // 255 - (3 + 4 digits + 6 letters) characters of the entry.
    EXPECT_EQ(temporaryPrefix(entry, 4), u"." + std::u16string(242, u'a') + u".");
    EXPECT_EQ(temporaryWriterOf(u"." + std::u16string(242, u'a') + u".5678.Zz0000",
                                temporaryPrefix(entry, 4)),
              5678u);
}

}  // namespace
}  // namespace orvantix::win32
