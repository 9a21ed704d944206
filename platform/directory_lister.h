#pragma once
// Directory search with wildcard patterns and attribute filters, and the current
// directory. Entries qualify by the attribute flags the platform gives them:
// a directory (or a link to one) has `directory`, plus `hidden` when its name
// starts with "." and is neither "." nor ".."; a regular file (or a link to one)
// has `archive`, plus `hidden` for a leading "." and `readOnly` when the user may
// not write it. Anything else (FIFO, socket, device, dangling link) is a device
// and qualifies for no search. Results come "." and ".." first (in every
// directory but the root), then by name with ASCII letters folded to upper case,
// ties by bytes. A directory that cannot be read yields nothing at all.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvantix {

namespace attributes {
constexpr unsigned readOnly = 1;
constexpr unsigned hidden = 2;
constexpr unsigned system = 4;
constexpr unsigned volumeLabel = 8;
constexpr unsigned directory = 16;
constexpr unsigned archive = 32;
constexpr unsigned device = 64;
}  // namespace attributes

class DirectoryLister {
public:
    // Starts a new search of the current directory (closing an open one) and
    // returns its first qualifying name; "" when none does.
    std::string firstEntry(const std::string& pattern, unsigned mask);
    // The next qualifying name; "" when none is left or no search is open.
    std::string nextEntry();

private:
    std::vector<std::string> names_;
    std::size_t next_ = 0;
    bool open_ = false;
};

// The absolute path of the current directory with "/" as separator, ending with
// "/" only at the root; "" when the platform cannot give it.
std::string currentDirectory();
// Changes into name ("." stays, ".." goes up); a failure changes nothing.
void changeDirectory(const std::string& name);

// Whether name matches the pattern: "*" matches every name, "*.ext" every name
// ending in ".ext" in any ASCII letter case; "?" stands for one character.
bool matchesPattern(std::string_view name, std::string_view pattern);

}  // namespace orvantix
