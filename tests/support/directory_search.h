#pragma once
// The names one search of the directory lister gives, as a list.

#include <string>
#include <vector>

#include "platform/core/directory_lister.h"

namespace orvantix::test {

// Every name that firstEntry and nextEntry give for pattern and mask, in their order.
inline std::vector<std::string> search(DirectoryLister& lister, const std::string& pattern,
                                       unsigned mask) {
    std::vector<std::string> names;
    for (std::string name = lister.firstEntry(pattern, mask); !name.empty();
         name = lister.nextEntry())
        names.push_back(name);
    return names;
}

}  // namespace orvantix::test
