#include "platform/core/file_numbers.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "support/real_system.h"
#include "support/temp_directory.h"
#include "support/unprivileged_run.h"

namespace orvantix {
namespace {

using test::TemporaryDirectory;
using test::writeFile;

std::vector<int> readBytes(FileNumbers& files, int number, int count) {
    std::vector<int> got;
    for (int i = 0; i < count; ++i) {
        std::uint8_t byte = 99;  // a read must overwrite it
        files.readByte(number, byte);
        got.push_back(byte);
    }
    return got;
}

// Reads every one of bytes from reader, which must not be at its end until the
// read after the last one, and that read gives 0.
void expectWholeThenEnd(ByteReader& reader, const std::string& bytes) {
    std::string got;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t byte = 0;
        reader.readByte(byte);
        got.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(reader.atEnd());
    std::uint8_t byte = 5;
    reader.readByte(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(reader.atEnd());
}

TEST(FileNumbers, ReadsPastTheEndGiveZeroAndKeepThePosition) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("three.bmp", "\x42\x4D\x07"));
    FileNumbers files(test::realSystem());
    EXPECT_EQ(files.freeFileNumber(), 1);
    files.open("three.bmp", 1);
    ASSERT_FALSE(files.isFree(1));
    EXPECT_EQ(readBytes(files, 1, 4), (std::vector<int>{0x42, 0x4D, 7, 0}));
    EXPECT_EQ(readBytes(files, 1, 1), (std::vector<int>{0}));
    EXPECT_EQ(files.reader(1)->position(), 3u);
    EXPECT_TRUE(files.reader(1)->atEnd());
    files.close(1);
    EXPECT_TRUE(files.isFree(1));
}

TEST(FileNumbers, LongFileReadsWholeAcrossBufferRefills) {
    const TemporaryDirectory dir;
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    ASSERT_TRUE(writeFile("long.bmp", bytes));
    ByteReader reader;
    ASSERT_TRUE(reader.open(test::realSystem(), "long.bmp"));
    expectWholeThenEnd(reader, bytes);
}

TEST(FileNumbers, FailedOpenLeavesTheNumberFreeAndItsReadsChangeNothing) {
    const TemporaryDirectory dir;
    FileNumbers files(test::realSystem());
    files.open("missing.bmp", 1);
    EXPECT_TRUE(files.isFree(1));
    EXPECT_FALSE(test::pathExists("missing.bmp"));
    std::uint8_t byte = 77;
    files.readByte(1, byte);
    EXPECT_EQ(byte, 77);
    files.close(1);  // nothing to close
    EXPECT_EQ(files.freeFileNumber(), 1);
}

TEST(FileNumbers, OnlyRegularFilesOpenAndNothingElseBlocks) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: FIFOs, /dev and symbolic links; the Windows backend's refusal "
                    "of devices has tests of its own";
#else
    const TemporaryDirectory dir;
    ASSERT_EQ(::mkfifo("pipe.bmp", 0644), 0);
    ASSERT_EQ(::mkdir("folder.bmp", 0755), 0);
    ASSERT_EQ(::symlink("/dev/zero", "device.bmp"), 0);
    ASSERT_TRUE(writeFile("real.bmp", "BM"));
    ASSERT_EQ(::symlink("real.bmp", "link.bmp"), 0);
    FileNumbers files(test::realSystem());
    for (const char* name : {"pipe.bmp", "folder.bmp", "device.bmp", "", "/dev/null"}) {
        files.open(name, 3);
        EXPECT_TRUE(files.isFree(3)) << name;
        std::uint8_t byte = 42;
        files.readByte(3, byte);
        EXPECT_EQ(byte, 42) << name;
    }
    files.open("link.bmp", 3);  // a link to a regular file is that file
    std::uint8_t byte = 0;
    files.readByte(3, byte);
    EXPECT_EQ(byte, 'B');
#endif
}

TEST(FileNumbers, UnreadableFileDoesNotOpen) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file without read permission (mode 0)";
#else
    // Permissions bind no root: the test runs again as a user they bind.
    if (test::ignoresPermissions()) return test::runThisTestUnprivileged();
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("secret.bmp", "BM"));
    ASSERT_EQ(::chmod("secret.bmp", 0), 0);
    FileNumbers files(test::realSystem());
    files.open("secret.bmp", 1);
    EXPECT_TRUE(files.isFree(1));
#endif
}

// The size and the identity are those of the file opened: two names of one
// file have one identity, a copy of it has its own.
TEST(OpenForReading, GivesTheSizeAndIdentityOfTheFileOpened) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("one.bmp", "BM1234"));
    ASSERT_TRUE(writeFile("copy.bmp", "BM1234"));
    std::filesystem::create_hard_link(test::pathOf("one.bmp"), test::pathOf("again.bmp"));
    System& system = test::realSystem();
    const OpenedFile one = system.openForReading("one.bmp");
    const OpenedFile again = system.openForReading("again.bmp");
    const OpenedFile copy = system.openForReading("copy.bmp");
    ASSERT_TRUE(one.facts && again.facts && copy.facts);
    EXPECT_EQ(one.facts.size, 6u);
    EXPECT_EQ(again.facts.identity, one.facts.identity);
    EXPECT_NE(copy.facts.identity, one.facts.identity);
    for (const OpenedFile& opened : {one, again, copy}) system.closeFile(opened.handle);
}

TEST(FileNumbers, OpenOnATakenNumberContinuesTheOldFile) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("first.bmp", "abc"));
    ASSERT_TRUE(writeFile("second.bmp", "xyz"));
    FileNumbers files(test::realSystem());
    files.open("first.bmp", 1);
    EXPECT_EQ(readBytes(files, 1, 1), (std::vector<int>{'a'}));
    files.open("second.bmp", 1);
    EXPECT_EQ(readBytes(files, 1, 2), (std::vector<int>{'b', 'c'}));
    files.close(1);
    files.open("second.bmp", 1);
    EXPECT_EQ(readBytes(files, 1, 1), (std::vector<int>{'x'}));
}

TEST(FileNumbers, FreeNumberIsTheLowestAndZeroWhenAllAreTaken) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("a.bmp", "a"));
    FileNumbers files(test::realSystem());
    files.open("a.bmp", 1);
    files.open("a.bmp", 3);
    EXPECT_EQ(files.freeFileNumber(), 2);
    for (int n = 1; n <= FileNumbers::highestNumber; ++n) files.open("a.bmp", n);
    EXPECT_EQ(files.freeFileNumber(), 0);
    files.close(200);
    files.close(17);
    EXPECT_EQ(files.freeFileNumber(), 17);
    for (int outside : {0, -1, 255}) {
        files.open("a.bmp", outside);
        EXPECT_FALSE(files.isFree(outside));
        EXPECT_EQ(files.reader(outside), nullptr);
        std::uint8_t byte = 9;
        files.readByte(outside, byte);
        EXPECT_EQ(byte, 9);
        files.close(outside);
    }
}

}  // namespace
}  // namespace orvantix

namespace orvantix {
namespace {

TEST(ByteReaderInMemory, ReadsTheBytesThenZerosAtTheEnd) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>((i * 13) & 0xFF));
    ByteReader reader;
    ASSERT_TRUE(reader.openBytes(bytes));
    EXPECT_TRUE(reader.isOpen());
    expectWholeThenEnd(reader, bytes);
    EXPECT_EQ(reader.position(), bytes.size());
    reader.close();
    EXPECT_FALSE(reader.isOpen());
}

TEST(ByteReaderInMemory, EmptyBytesEndAtOnceAndAnOpenReaderRefusesMore) {
    ByteReader reader;
    ASSERT_TRUE(reader.openBytes(""));
    EXPECT_FALSE(reader.openBytes("BM"));
    std::uint8_t byte = 5;
    reader.readByte(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(reader.atEnd());
    reader.close();
    // Closed, it takes a file again, read through its own buffer.
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(test::writeFile("two.bmp", "BM"));
    ASSERT_TRUE(reader.open(test::realSystem(), "two.bmp"));
    reader.readByte(byte);
    EXPECT_EQ(byte, 'B');
}

}  // namespace
}  // namespace orvantix
