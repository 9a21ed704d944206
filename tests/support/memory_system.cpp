#include "support/memory_system.h"

#include <algorithm>

#include "platform/core/directory_lister.h"

namespace orvantix::test {

namespace {

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

MemorySystem::Entry entryOf(MemorySystem::Kind kind, std::string content = {}) {
    MemorySystem::Entry entry;
    entry.kind = kind;
    entry.content = std::move(content);
    return entry;
}

// The path with "." and ".." taken away; ".." at the root stays there.
std::string normalised(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& part : parts) joined += "/" + part;
    return joined.empty() ? "/" : joined;
}

}  // namespace

MemorySystem::MemorySystem() { put("/", entryOf(Kind::directory)); }

std::string MemorySystem::absolute(const std::string& path) const {
    if (!path.empty() && path.front() == '/') return normalised(path);
    return normalised(current_ + "/" + path);
}

// Links are followed to what they lead to, as the system opens a name; a
// chain of more than eight ends at the eighth.
std::string MemorySystem::resolved(const std::string& path) const {
    std::string at = absolute(path);
    for (int step = 0; step < 8; ++step) {
        const auto found = entries_.find(at);
        if (found == entries_.end() || found->second.kind != Kind::link) break;
        at = absolute(found->second.content);
    }
    return at;
}

void MemorySystem::put(const std::string& path, Entry entry) {
    const std::string at = absolute(path);
    entry.identity = nextIdentity_++;
    entry.changedAtNs = nowNs;
    entries_[at] = std::move(entry);
    if (at != "/") touchParentOf(at);
}

void MemorySystem::touchParentOf(const std::string& path) {
    const auto parent = entries_.find(parentOf(path));
    if (parent == entries_.end()) return;
    ++parent->second.version;
    parent->second.changedAtNs = nowNs;
}

std::vector<std::string> MemorySystem::childrenOf(const std::string& directory) const {
    std::vector<std::string> names;
    for (const auto& [path, entry] : entries_)
        if (path != "/" && parentOf(path) == directory) names.push_back(baseOf(path));
    return names;
}

void MemorySystem::addFile(const std::string& path, std::string content) {
    put(path, entryOf(Kind::file, std::move(content)));
}

void MemorySystem::rewriteFile(const std::string& path, std::string content) {
    Entry* file = entry(path);
    if (file == nullptr || file->kind != Kind::file) return;
    file->content = std::move(content);
    ++file->version;
    file->changedAtNs = nowNs;
}

void MemorySystem::addDirectory(const std::string& path) { put(path, entryOf(Kind::directory)); }

void MemorySystem::addFifo(const std::string& path) { put(path, entryOf(Kind::fifo)); }

void MemorySystem::addLink(const std::string& path, const std::string& target) {
    put(path, entryOf(Kind::link, absolute(target)));
}

void MemorySystem::relink(const std::string& path, const std::string& target) {
    if (Entry* link = entry(path)) link->content = absolute(target);
}

void MemorySystem::remove(const std::string& path) {
    const std::string at = absolute(path);
    std::erase_if(entries_, [&](const auto& item) {
        return item.first == at || item.first.starts_with(at + "/");
    });
    touchParentOf(at);
}

MemorySystem::Entry* MemorySystem::entry(const std::string& path) {
    const auto found = entries_.find(absolute(path));
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<std::string> MemorySystem::fileContent(const std::string& path) const {
    const auto found = entries_.find(absolute(path));
    if (found == entries_.end() || found->second.kind != Kind::file) return std::nullopt;
    return found->second.content;
}

std::vector<std::string> MemorySystem::temporaries() const {
    std::vector<std::string> names;
    for (const auto& [handle, temporary] : temporaries_) names.push_back(temporary.destination);
    return names;
}

// ---- Files read forward ------------------------------------------------------

OpenedFile MemorySystem::openForReading(const std::string& name) {
    ++calls.opensForReading;
    OpenedFile opened;
    const std::string at = resolved(name);
    const auto found = entries_.find(at);
    if (found == entries_.end()) return opened;
    const Entry& entry = found->second;
    if (entry.kind == Kind::directory) {
        opened.facts.failure = OpenFailure::directory;
    } else if (entry.kind != Kind::file) {
        opened.facts.failure = OpenFailure::notRegular;
    } else if (entry.unreadable) {
        opened.facts.failure = OpenFailure::unreadable;
    } else {
        opened.handle = nextHandle_++;
        opened.facts.failure = OpenFailure::none;
        opened.facts.size = entry.content.size();
        opened.facts.identity = FileIdentity{0, entry.identity};
        open_[opened.handle] = OpenFile{at, 0};
    }
    return opened;
}

std::size_t MemorySystem::readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity) {
    ++calls.reads;
    const auto open = open_.find(file);
    if (open == open_.end()) return 0;
    const std::optional<std::string> content = fileContent(open->second.path);
    if (!content || open->second.position >= content->size()) return 0;
    const std::size_t count =
        std::min<std::size_t>(capacity, content->size() - open->second.position);
    std::copy_n(content->data() + open->second.position, count, buffer);
    open->second.position += count;
    return count;
}

std::uint64_t MemorySystem::seekFile(SystemHandle file, std::uint64_t offset) {
    ++calls.seeks;
    const auto open = open_.find(file);
    if (open == open_.end()) return 0;
    const std::uint64_t size = fileContent(open->second.path).value_or("").size();
    open->second.position = std::min(offset, size);
    return open->second.position;
}

void MemorySystem::closeFile(SystemHandle file) { open_.erase(file); }

std::optional<FileLook> MemorySystem::lookAtFile(const std::string& name) {
    ++calls.fileLooks;
    const auto found = entries_.find(resolved(name));
    if (found == entries_.end() || found->second.kind != Kind::file) return std::nullopt;
    const Entry& file = found->second;
    FileLook look;
    look.lookedAtNs = nowNs;
    look.stamp.identity = FileIdentity{0, file.identity};
    look.stamp.size = file.content.size();
    look.stamp.version[0] = file.version;
    look.stamp.version[1] = file.unreadable ? 1 : 0;
    look.stamp.lastChangeNs = file.changedAtNs;
    return look;
}

// ---- The replacing output file ----------------------------------------------

OutputFailure MemorySystem::beginReplacement(const std::string& name, Replacement& replacement) {
    const std::string at = absolute(name);
    const auto parent = entries_.find(parentOf(at));
    if (parent == entries_.end() || parent->second.kind != Kind::directory)
        return OutputFailure::directoryMissing;
    const Entry* existing = entry(at);
    if (existing != nullptr && existing->kind != Kind::file) return OutputFailure::notCreated;
    if (existing != nullptr && existing->readOnly) return OutputFailure::writeProtected;
    replacement.file = nextHandle_++;
    replacement.destination = at;
    replacement.temporary = parentOf(at) + "/." + baseOf(at) + ".new";
    replacement.destinationExisted = existing != nullptr;
    temporaries_[replacement.file] = Temporary{at, {}};
    return OutputFailure::none;
}

OutputFailure MemorySystem::writeReplacement(Replacement& replacement, const char* data,
                                             std::size_t size) {
    ++calls.replacementWrites;
    if (writesBeforeFailure) {
        if (*writesBeforeFailure == 0) return failWith;
        --*writesBeforeFailure;
    }
    temporaries_[replacement.file].content.append(data, size);
    return OutputFailure::none;
}

OutputFailure MemorySystem::finishReplacement(Replacement& replacement) {
    const auto temporary = temporaries_.find(replacement.file);
    if (temporary == temporaries_.end()) return OutputFailure::notReplaced;
    put(temporary->second.destination, entryOf(Kind::file, std::move(temporary->second.content)));
    temporaries_.erase(temporary);
    replacement.file = noHandle;
    return OutputFailure::none;
}

void MemorySystem::abandonReplacement(Replacement& replacement) {
    temporaries_.erase(replacement.file);
    replacement.file = noHandle;
}

// ---- Directories -------------------------------------------------------------

OpenedDirectory MemorySystem::openCurrentDirectory() {
    OpenedDirectory directory;
    directory.lookedAtNs = nowNs;
    const Entry* here = entry(current_);
    if (here == nullptr || here->kind != Kind::directory) return directory;
    directory.handle = 1;
    directory.place = current_ == "/" ? DirectoryPlace::root : DirectoryPlace::inside;
    directory.stamp.identity[1] = here->identity;
    directory.stamp.version[0] = here->version;
    directory.stamp.lastChangeNs = here->changedAtNs;
    return directory;
}

void MemorySystem::closeDirectory(OpenedDirectory& directory) { directory.handle = noHandle; }

bool MemorySystem::readDirectoryEntries(const OpenedDirectory& directory,
                                        DirectoryReading& entries) {
    ++calls.directoryReadings;
    if (directory.place == DirectoryPlace::inside) {
        entries.add(".", attributes::directory);
        entries.add("..", attributes::directory);
    }
    const Entry* here = entry(current_);
    if (here == nullptr || here->unreadable) return false;
    for (const std::string& name : childrenOf(current_)) {
        const Entry& child = *entry(current_ + "/" + name);
        const unsigned hidden = name.front() == '.' ? attributes::hidden : 0;
        switch (child.kind) {
            case Kind::directory:
                entries.add(name, hidden | attributes::directory);
                break;
            case Kind::file:
                entries.add(name, hidden | attributes::archive, entryLookups::readOnly);
                break;
            case Kind::fifo:
                entries.add(name, hidden | attributes::device);
                break;
            case Kind::link:
                entries.add(name, hidden, entryLookups::followLink | entryLookups::readOnly);
                break;
        }
        if (afterEachEntry) afterEachEntry(entries);
    }
    return true;
}

unsigned MemorySystem::flagsBehindLink(const OpenedDirectory&, const std::string& name) {
    ++calls.linkLookups;
    const auto found = entries_.find(resolved(name));
    if (found == entries_.end()) return attributes::device;
    if (found->second.kind == Kind::directory) return attributes::directory;
    if (found->second.kind == Kind::file) return attributes::archive;
    return attributes::device;
}

bool MemorySystem::isReadOnly(const OpenedDirectory&, const std::string& name) {
    ++calls.readOnlyLookups;
    const auto found = entries_.find(resolved(name));
    return found != entries_.end() && found->second.readOnly;
}

std::string MemorySystem::currentDirectory() {
    const Entry* here = entry(current_);
    return here != nullptr && here->kind == Kind::directory ? current_ : "";
}

void MemorySystem::changeDirectory(const std::string& name) {
    if (name.empty()) return;
    const std::string at = resolved(name);
    const auto found = entries_.find(at);
    if (found != entries_.end() && found->second.kind == Kind::directory) current_ = at;
}

DirectoryEntering MemorySystem::enterDirectory(const std::string& name) {
    DirectoryEntering entering;
    const auto found = name.empty() ? entries_.end() : entries_.find(resolved(name));
    if (found == entries_.end()) {
        entering.failure = EnterFailure::notFound;
    } else if (found->second.kind == Kind::file) {
        entering.failure = EnterFailure::regularFile;
    } else if (found->second.kind != Kind::directory) {
        entering.failure = EnterFailure::notDirectory;
    } else {
        current_ = found->first;
    }
    return entering;
}

bool MemorySystem::writeText(std::FILE* stream, std::string_view utf8) {
    for (std::FILE* console : consoles_)
        if (console == stream) {
            consoleText.append(utf8);
            return true;
        }
    return System::writeText(stream, utf8);
}

}  // namespace orvantix::test
