#pragma once
// What the benchmarks share: scratch directories on a disk or in memory, the
// largest picture, directories of many bitmap files, and the reporting of
// figures as milliseconds or bytes.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

#include "support/temp_directory.h"

namespace orvantix::bench {

// Where a scratch directory lives: on the build tree's disk, or in tmpfs.
enum class Storage { disk, memory };

std::string storageName(Storage storage);

// A fresh directory under the storage's scratch parent, entered until it goes.
std::unique_ptr<test::TemporaryDirectory> enterScratch(Storage storage);

constexpr int largestWidth = 176;
constexpr int largestHeight = 132;

// A 24-bit bitmap of width x height pixels with a fixed seed. paletteSize 0
// draws every pixel afresh (no runs, the longest data file); a small palette
// makes runs likely.
std::string pictureBytes(int width, int height, std::size_t paletteSize = 0);

// The name of the i-th bitmap (from 0) in a directory that fillDirectory made;
// the names do not come in the order the directory lists them.
std::string bitmapEntryName(std::size_t i);

// A directory of count bitmap files (54-byte headers of 176 x 132 x 24) under
// the storage's scratch parent, made once per process and count and removed at
// exit. Returns its absolute path.
const std::string& directoryOfBitmaps(std::size_t count, Storage storage);

// Sleeps until the directory has been unchanged for longer than the lister's
// settling time, so its searches may use what they read before.
void waitUntilSettled(const std::string& directory);

// Changes the directory (a file made and removed again), so the next search
// has to read it afresh, as right after a conversion wrote into it.
void touchDirectory(const std::string& directory);

// Stops the benchmark with a message when a step of its set-up failed.
bool failUnless(benchmark::State& state, bool ok, const std::string& what);

}  // namespace orvantix::bench
