#pragma once
// What the benchmarks share: scratch directories on a disk or in memory, the
// largest picture, directories of many bitmap files, the reference programs
// each figure is set beside, and the reporting of figures as medians with
// their quartiles.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace orvantix::bench {

// Where a scratch directory lives: on the build tree's disk, or in tmpfs.
enum class Storage { disk, memory };

std::string storageName(Storage storage);

// A fresh directory under the storage's scratch parent, entered until it goes.
std::unique_ptr<test::TemporaryDirectory> enterScratch(Storage storage);

constexpr int largestWidth = 176;
constexpr int largestHeight = 132;

// Random colours are the worst case of every format (no runs, the longest
// table); a smooth gradient has neighbours of equal colour, as drawn pictures do.
enum class PictureKind { random, smooth };

std::string pictureKindName(PictureKind kind);

// A 24-bit bitmap of width x height pixels, the same bytes at every call.
std::string pictureBytes(int width, int height, PictureKind kind = PictureKind::random);

// Names of 19 characters, or of 60 (which no string keeps inline).
enum class NameLength { usual, long_ };

// The name of the i-th bitmap (from 0) in a directory that directoryOfBitmaps
// made; the names do not come in the order the directory lists them.
std::string bitmapEntryName(std::size_t i, NameLength length = NameLength::usual);

// The sub-directory of every such directory; it sorts first after "." and "..".
constexpr const char* smallSubdirectory = "album";
constexpr std::size_t smallSubdirectoryBitmaps = 3;

// The sub-directory holds a few bitmaps, or as many as the directory with
// names as long, so that Enter goes from one large directory into another.
enum class SubdirectorySize { small, large };

// A directory on the disk of count bitmap files (54-byte headers of 176 x 132
// x 24) and the sub-directory. Made once and kept in the build tree, so
// later runs find it ready and settled. Returns its absolute path.
const std::string& directoryOfBitmaps(std::size_t count, NameLength length = NameLength::usual,
                                      SubdirectorySize size = SubdirectorySize::small);

// Sleeps until the directory has been unchanged for longer than the lister's
// settling time, so its searches may use what they read before.
void waitUntilSettled(const std::string& directory);

// Changes the directory (a file made and removed again), so the next search
// has to read it afresh, as right after a conversion wrote into it.
void touchDirectory(const std::string& directory);

// Stops the benchmark with a message when a step of its set-up failed.
bool failUnless(benchmark::State& state, bool ok, const std::string& what);

// References, in milliseconds. readAndSortMs: scandir of the directory and a
// sort of its names, letter case folded, in this process. listUnsortedMs: the
// process `ls -f` reading the directory, from its start to its end, with its
// output thrown away.
double readAndSortMs(const std::string& directory);
double listUnsortedMs(const std::string& directory);

// Milliseconds since a point on the monotonic clock.
double millisecondsSince(std::int64_t startNs);
std::int64_t monotonicNs();

// The median and the quartiles of the samples.
struct Spread {
    double median = 0;
    double low = 0;   // first quartile
    double high = 0;  // third quartile
};
Spread spreadOf(std::vector<double> samples);

// Reports the samples as counters name, name_q1 and name_q3.
void reportSpread(benchmark::State& state, const std::string& name,
                  const std::vector<double>& samples);

// Reports a figure and the reference taken in turn with it: ms and ref_ms
// with their quartiles, and ratio, the median of the pairs' ratios.
void reportPaired(benchmark::State& state, const std::vector<double>& figureMs,
                  const std::vector<double>& referenceMs);

}  // namespace orvantix::bench
