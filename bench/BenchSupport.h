// What the store benchmarks share: timing, medians, a store written straight in its layout, and
// reading a file whole.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

double seconds(const std::function<void()>& work);
double median(std::vector<double> times);

// A store at `base` of `versions` one-byte versions with memos of 2,000 bytes, written directly
// in the store's layout; file names repeat every `names` versions. False when it cannot be written.
bool writeStore(const std::string& base, int32_t versions, int32_t names);

// Reads a whole file into fresh memory of its size; false when it cannot be read.
bool readIntoMemory(const std::string& path);

// A fresh folder under /var/tmp named after `prefix`, holding home/ with its conf, data,
// data/baseline and bin folders and a revision counter at `counter` (1 when it is below 1); empty
// when it cannot be made.
std::string makeHomeFolder(const std::string& prefix, int32_t counter);

}  // namespace bench
