// The core's own logic over a system held in memory, where the test sets the
// clock, the directories' stamps and the failures and counts the calls: what
// the lister keeps and reads again, how the byte reader buffers and seeks,
// and when the output file writes and puts its file in place. What the real
// file systems do is tested beside the backends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/directory_lister.h"
#include "platform/core/file_numbers.h"
#include "platform/core/text_output_file.h"
#include "support/directory_search.h"
#include "support/memory_system.h"

namespace orvantix {
namespace {

using test::MemorySystem;

constexpr std::int64_t second = 1'000'000'000;
constexpr unsigned fileMask = attributes::readOnly | attributes::hidden;
constexpr unsigned directoryMask = attributes::directory;

std::vector<std::string> files(DirectoryLister& lister) {
    return test::search(lister, "*.bmp", fileMask);
}

// ---- The directory lister ------------------------------------------------------

// A reading is used again only once the directory had been unchanged for the
// settling time when it was read; until then every search reads it afresh.
TEST(ListerOverMemory, AReadingIsKeptOnlyOnceTheDirectoryHadSettled) {
    struct Case {
        std::int64_t lookedAfterChangeNs;
        int readingsOfThreeSearches;
    };
    const std::vector<Case> cases = {
        {0, 3},
        {3 * second - 1, 3},
        {3 * second, 1},
        {60 * second, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lookedAfterChangeNs);
        MemorySystem system;
        system.nowNs = 100 * second;
        system.addFile("a.bmp", "BM");
        system.nowNs += c.lookedAfterChangeNs;
        DirectoryLister lister(system);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(files(lister), std::vector<std::string>{"a.bmp"});
        EXPECT_EQ(system.calls.directoryReadings, c.readingsOfThreeSearches);
    }
}

// A kept reading goes the moment the directory's stamp moves: an entry
// added, removed, or the directory replaced by another of the same name.
TEST(ListerOverMemory, EveryChangeToTheStampIsReadAfresh) {
    MemorySystem system;
    system.addDirectory("/album");
    system.addFile("/album/a.bmp", "BM");
    system.changeDirectory("/album");
    system.nowNs = 10 * second;
    DirectoryLister lister(system);
    EXPECT_EQ(files(lister), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(files(lister), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(system.calls.directoryReadings, 1);

    system.addFile("/album/b.bmp", "BM");
    system.nowNs += 10 * second;
    EXPECT_EQ(files(lister), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(system.calls.directoryReadings, 2);

    system.remove("/album");
    system.addDirectory("/album");
    system.addFile("/album/a.bmp", "BM");
    system.addFile("/album/b.bmp", "BM");
    system.entry("/album")->version = 1;  // the old one's version, by chance
    system.nowNs += 10 * second;
    EXPECT_EQ(files(lister), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(system.calls.directoryReadings, 3)
        << "another directory is never the one read before";
}

// The readings of directories read a moment ago are kept by their identity:
// going back to one uses it again while its stamp holds, and reads it afresh
// when it changed meanwhile or another directory took its name.
TEST(ListerOverMemory, ADirectoryReadAMomentAgoIsServedFromWhatIsKeptWhileItsStampHolds) {
    struct Case {
        const char* what;
        void (*meanwhile)(MemorySystem&);
        std::vector<std::string> expected;
        int readings;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](MemorySystem&) {}, {"a.bmp", "b.bmp"}, 2},
        {"an entry added while away",
         [](MemorySystem& system) { system.addFile("/big/c.bmp", "BM"); },
         {"a.bmp", "b.bmp", "c.bmp"},
         3},
        {"replaced by another of the same name",
         [](MemorySystem& system) {
             system.remove("/big");
             system.addDirectory("/big");
             system.addDirectory("/big/small");
             system.addFile("/big/z.bmp", "BM");
             system.entry("/big")->version = 3;  // the old one's version, by chance
         },
         {"z.bmp"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySystem system;
        system.addDirectory("/big");
        system.addFile("/big/a.bmp", "BM");
        system.addFile("/big/b.bmp", "BM");
        system.addDirectory("/big/small");
        system.changeDirectory("/big");
        system.nowNs = 10 * second;
        DirectoryLister lister(system);
        EXPECT_EQ(files(lister), (std::vector<std::string>{"a.bmp", "b.bmp"}));
        system.changeDirectory("small");
        EXPECT_EQ(files(lister), std::vector<std::string>{});
        c.meanwhile(system);
        system.nowNs += 10 * second;
        system.changeDirectory("..");
        EXPECT_EQ(files(lister), c.expected);
        EXPECT_EQ(test::search(lister, "*", directoryMask),
                  (std::vector<std::string>{".", "..", "small"}));
        EXPECT_EQ(system.calls.directoryReadings, c.readings);
    }
}

// A reading that had not settled when it was read is read afresh on the way
// back too, and only a few directories are kept: the oldest goes first.
TEST(ListerOverMemory, OnlyAFewSettledReadingsOfOtherDirectoriesAreKept) {
    MemorySystem system;
    const std::size_t folders = DirectoryLister::keptDirectories + 1;
    for (std::size_t i = 0; i <= folders; ++i) system.addDirectory("/d" + std::to_string(i));
    system.nowNs = 10 * second;
    DirectoryLister lister(system);
    for (std::size_t i = 0; i <= folders; ++i) {
        system.changeDirectory("/d" + std::to_string(i));
        (void)files(lister);
    }
    EXPECT_EQ(system.calls.directoryReadings, static_cast<int>(folders) + 1);
    system.changeDirectory("/d1");
    (void)files(lister);
    EXPECT_EQ(system.calls.directoryReadings, static_cast<int>(folders) + 1) << "d1 is kept";
    system.changeDirectory("/d0");
    (void)files(lister);
    EXPECT_EQ(system.calls.directoryReadings, static_cast<int>(folders) + 2)
        << "d0, the oldest, is not";

    system.addDirectory("/fresh");
    system.changeDirectory("/fresh");
    (void)files(lister);
    system.changeDirectory("/d0");
    (void)files(lister);
    system.changeDirectory("/fresh");
    (void)files(lister);
    EXPECT_EQ(system.calls.directoryReadings, static_cast<int>(folders) + 4)
        << "a reading made right after a change is never used again";
}

// A name of 60 characters, the i-th of a large directory.
std::string longName(std::size_t i) {
    const std::string number = std::to_string(1'000'000 + i);
    return "summer-holiday-at-the-seaside-with-all-the-family" + number.substr(0, 7) + ".bmp";
}

// The kept readings give way to a reading as it grows: while any is kept,
// what they hold beside the reading in progress stays within keptBytes, so a
// large directory read right after another never holds both at once. A small
// directory read beside a large kept one leaves it kept.
TEST(ListerOverMemory, KeptReadingsGiveWayToALargeReadingAsItGrows) {
    constexpr std::size_t entries = 100'000;
    MemorySystem system;
    for (const std::string folder : {"/one", "/two"}) {
        system.addDirectory(folder);
        system.addDirectory(folder + "/small");
        system.addFile(folder + "/small/a.bmp", "BM");
        for (std::size_t i = 0; i < entries; ++i) system.addFile(folder + "/" + longName(i), "");
    }
    system.nowNs = 10 * second;
    DirectoryLister lister(system);
    std::size_t mostHeldBesideKept = 0;
    system.afterEachEntry = [&](const DirectoryReading& reading) {
        const std::size_t kept = lister.keptReadingsBytes();
        if (kept > 0)
            mostHeldBesideKept = std::max(mostHeldBesideKept, kept + 2 * reading.heldBytes());
    };

    system.changeDirectory("/one");
    EXPECT_EQ(files(lister).size(), entries);
    system.changeDirectory("small");
    EXPECT_EQ(files(lister), std::vector<std::string>{"a.bmp"});
    EXPECT_GT(lister.keptReadingsBytes(), entries * 61) << "the large one is kept";
    system.changeDirectory("..");
    EXPECT_EQ(files(lister).size(), entries);
    EXPECT_EQ(system.calls.directoryReadings, 2) << "'..' back is served from what is kept";

    system.changeDirectory("/two");
    EXPECT_EQ(files(lister).size(), entries);
    EXPECT_GT(mostHeldBesideKept, 0u);
    EXPECT_LE(mostHeldBesideKept, DirectoryLister::keptBytes);
    EXPECT_EQ(lister.keptReadingsBytes(), 0u) << "the first large one gave way to the second";
    system.changeDirectory("/one");
    EXPECT_EQ(files(lister).size(), entries);
    EXPECT_EQ(system.calls.directoryReadings, 4);
}

// What a link leads to and whether a file is read-only show in no stamp, so
// they are looked up at every search over the kept reading.
TEST(ListerOverMemory, LinksAndReadOnlyAreLookedUpAtEverySearchOfAKeptReading) {
    MemorySystem system;
    system.addFile("/picture", "BM");
    system.addDirectory("/folder");
    system.addDirectory("/album");
    system.addLink("/album/link.bmp", "/picture");
    system.addFile("/album/plain.bmp", "BM");
    system.changeDirectory("/album");
    system.nowNs = 10 * second;
    DirectoryLister lister(system);
    const std::vector<std::string> everyBmp = {"link.bmp", "plain.bmp"};
    EXPECT_EQ(test::search(lister, "*.bmp", attributes::hidden), everyBmp);

    system.relink("/album/link.bmp", "/folder");
    system.entry("/album/plain.bmp")->readOnly = true;
    EXPECT_EQ(test::search(lister, "*.bmp", attributes::hidden), std::vector<std::string>{});
    EXPECT_EQ(test::search(lister, "*", directoryMask),
              (std::vector<std::string>{".", "..", "link.bmp"}));
    EXPECT_EQ(system.calls.directoryReadings, 1);
    EXPECT_GE(system.calls.linkLookups, 2);
    EXPECT_GE(system.calls.readOnlyLookups, 2);
}

// A directory that may be entered but not read keeps the way out and is read
// again at every search, however long it has been unchanged.
TEST(ListerOverMemory, AnUnreadableDirectoryListsOnlyTheWayOutAndIsNeverKept) {
    MemorySystem system;
    system.addDirectory("/sealed");
    system.addFile("/sealed/a.bmp", "BM");
    system.entry("/sealed")->unreadable = true;
    system.changeDirectory("/sealed");
    system.nowNs = 100 * second;
    DirectoryLister lister(system);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(test::search(lister, "*", directoryMask), (std::vector<std::string>{".", ".."}));
    EXPECT_EQ(files(lister), std::vector<std::string>{});
    EXPECT_EQ(system.calls.directoryReadings, 3);
}

TEST(ListerOverMemory, AGoneDirectoryListsNothingAndSaysSo) {
    MemorySystem system;
    system.addDirectory("/doomed");
    system.addFile("/doomed/a.bmp", "BM");
    system.changeDirectory("/doomed");
    system.nowNs = 10 * second;
    DirectoryLister lister(system);
    EXPECT_EQ(files(lister), std::vector<std::string>{"a.bmp"});
    EXPECT_FALSE(lister.directoryWasGone());
    system.remove("/doomed");
    EXPECT_EQ(test::search(lister, "*", directoryMask), std::vector<std::string>{});
    EXPECT_TRUE(lister.directoryWasGone());
}

// ---- The byte reader -----------------------------------------------------------

std::string numberedBytes(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
    return bytes;
}

// One read of the system per 8192 bytes, and one more that finds the end.
TEST(ByteReaderOverMemory, ReadsWholeBuffersFromTheSystem) {
    struct Case {
        std::size_t size;
        int reads;
    };
    for (const Case& c : std::vector<Case>{{0, 1}, {1, 2}, {8192, 2}, {8193, 3}, {20000, 4}}) {
        SCOPED_TRACE(c.size);
        MemorySystem system;
        const std::string bytes = numberedBytes(c.size);
        system.addFile("p.bmp", bytes);
        ByteReader reader;
        ASSERT_TRUE(reader.open(system, "p.bmp"));
        std::string got;
        std::uint8_t byte = 0;
        for (reader.readByte(byte); !reader.atEnd(); reader.readByte(byte))
            got.push_back(static_cast<char>(byte));
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(system.calls.reads, c.reads);
    }
}

// A skip within what is buffered moves in the buffer; one beyond it is a seek,
// and one past the end leaves the reader at the end at once, before any read.
TEST(ByteReaderOverMemory, SkipsMoveInTheBufferOrSeekOnce) {
    struct Case {
        std::uint64_t skip;
        int seeks;
        bool atEndAtOnce;
        bool atEndAfterARead;
    };
    const std::string bytes = numberedBytes(30000);
    for (const Case& c : std::vector<Case>{{10, 0, false, false},
                                           {8191, 0, false, false},
                                           {8192, 1, false, false},
                                           {20000, 1, false, false},
                                           {29998, 1, false, false},
                                           {29999, 1, false, true},
                                           {30000, 1, true, true},
                                           {1'000'000'000, 1, true, true}}) {
        SCOPED_TRACE(c.skip);
        MemorySystem system;
        system.addFile("p.bmp", bytes);
        ByteReader reader;
        ASSERT_TRUE(reader.open(system, "p.bmp"));
        std::uint8_t first = 0;
        reader.readByte(first);
        reader.skip(c.skip);
        EXPECT_EQ(reader.atEnd(), c.atEndAtOnce);
        std::uint8_t next = 0;
        reader.readByte(next);
        EXPECT_EQ(system.calls.seeks, c.seeks);
        EXPECT_EQ(reader.atEnd(), c.atEndAfterARead);
        if (!c.atEndAfterARead) {
            EXPECT_EQ(next, static_cast<std::uint8_t>(bytes[1 + c.skip]));
        }
    }
}

// Only a regular file opens, and the answer says what else the name was.
TEST(ByteReaderOverMemory, OpenSaysWhatTheNameWas) {
    MemorySystem system;
    system.addFile("picture.bmp", "BM12345");
    system.addFile("secret.bmp", "BM");
    system.entry("secret.bmp")->unreadable = true;
    system.addDirectory("folder.bmp");
    system.addFifo("pipe.bmp");
    system.addLink("link.bmp", "picture.bmp");
    struct Case {
        std::string name;
        OpenFailure failure;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {"missing.bmp", OpenFailure::notFound, "no such file"},
             {"folder.bmp", OpenFailure::directory, "is a directory"},
             {"pipe.bmp", OpenFailure::notRegular, "not a regular file"},
             {"secret.bmp", OpenFailure::unreadable, "cannot be read"},
             {"picture.bmp", OpenFailure::none, ""},
             {"link.bmp", OpenFailure::none, ""},
         }) {
        SCOPED_TRACE(c.name);
        ByteReader reader;
        const FileFacts facts = reader.open(system, c.name);
        EXPECT_EQ(facts.failure, c.failure);
        EXPECT_EQ(openFailureText(facts), c.text);
        EXPECT_EQ(reader.isOpen(), c.failure == OpenFailure::none);
        if (facts) {
            EXPECT_EQ(facts.size, 7u);
        }
    }
    EXPECT_EQ(system.openFiles(), 0u) << "every reader gave its file back";
}

// Two names of one file have one identity; another file has its own.
TEST(ByteReaderOverMemory, TheIdentityTellsTheSameFileFromAnother) {
    MemorySystem system;
    system.addFile("one.bmp", "BM");
    system.addFile("two.bmp", "BM");
    system.addLink("again.bmp", "one.bmp");
    const FileIdentity one = system.openForReading("one.bmp").facts.identity;
    EXPECT_EQ(system.openForReading("again.bmp").facts.identity, one);
    EXPECT_NE(system.openForReading("two.bmp").facts.identity, one);
}

// ---- The output file -------------------------------------------------------------

// The file's bytes go to the system a whole buffer at a time, and the
// destination keeps its old bytes until the close puts the new file there.
TEST(TextOutputFileOverMemory, WritesWholeBuffersAndReplacesOnlyAtClose) {
    MemorySystem system;
    system.addFile("t.txt", "old");
    TextOutputFile out;
    ASSERT_TRUE(out.create(system, "t.txt"));
    EXPECT_TRUE(out.destinationExisted());
    const std::string line(99, 'x');
    for (int i = 0; i < 2000; ++i) {
        out.print(line);
        out.newLine();
    }
    constexpr std::size_t written = 2000 * 101;
    constexpr int wholeBuffers = static_cast<int>(written / TextOutputFile::bufferSize);
    EXPECT_EQ(system.calls.replacementWrites, wholeBuffers);
    EXPECT_EQ(system.fileContent("t.txt"), "old");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(system.calls.replacementWrites, wholeBuffers + 1);
    EXPECT_EQ(system.fileContent("t.txt")->size(), written);
    EXPECT_TRUE(system.temporaries().empty());
}

// After the first failed write nothing more is written, the close reports
// that failure, and the destination and the directory are as they were.
TEST(TextOutputFileOverMemory, AFailedWriteEndsTheWritingAndKeepsTheDestination) {
    for (const OutputFailure failure :
         {OutputFailure::diskFull, OutputFailure::quotaExceeded, OutputFailure::fileTooLarge}) {
        SCOPED_TRACE(std::string(failureText(failure)));
        MemorySystem system;
        system.addFile("t.txt", "old");
        system.writesBeforeFailure = 1;
        system.failWith = failure;
        TextOutputFile out;
        ASSERT_TRUE(out.create(system, "t.txt"));
        out.print(std::string(5 * TextOutputFile::bufferSize, 'x'));
        out.print("more");
        EXPECT_FALSE(out.close());
        EXPECT_EQ(out.failure(), failure);
        EXPECT_EQ(system.calls.replacementWrites, 2);
        EXPECT_EQ(system.fileContent("t.txt"), "old");
        EXPECT_TRUE(system.temporaries().empty());
    }
}

TEST(TextOutputFileOverMemory, ARefusedDestinationCreatesNothing) {
    MemorySystem system;
    system.addFile("kept.txt", "old");
    system.entry("kept.txt")->readOnly = true;
    system.addDirectory("folder.txt");
    struct Case {
        std::string name;
        OutputFailure failure;
    };
    for (const Case& c : std::vector<Case>{{"kept.txt", OutputFailure::writeProtected},
                                           {"gone/t.txt", OutputFailure::directoryMissing},
                                           {"folder.txt", OutputFailure::notCreated}}) {
        SCOPED_TRACE(c.name);
        TextOutputFile out;
        EXPECT_FALSE(out.create(system, c.name));
        EXPECT_EQ(out.failure(), c.failure);
        out.print("ignored");
        EXPECT_FALSE(out.close());
        EXPECT_EQ(system.calls.replacementWrites, 0);
    }
    EXPECT_EQ(system.fileContent("kept.txt"), "old");
    EXPECT_TRUE(system.temporaries().empty());
}

// A file never closed takes nothing's place: its temporary goes with it.
TEST(TextOutputFileOverMemory, AFileNeverClosedIsAbandoned) {
    MemorySystem system;
    system.addFile("t.txt", "old");
    {
        TextOutputFile out;
        ASSERT_TRUE(out.create(system, "t.txt"));
        out.print(std::string(3 * TextOutputFile::bufferSize, 'x'));
        EXPECT_EQ(system.temporaries().size(), 1u);
    }
    EXPECT_EQ(system.fileContent("t.txt"), "old");
    EXPECT_TRUE(system.temporaries().empty());
}

}  // namespace
}  // namespace orvantix
