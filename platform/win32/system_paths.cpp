#include "platform/win32/system_paths.h"

#include <vector>

#include "platform/win32/rules/long_paths.h"
#include "platform/win32/rules/wide_text.h"

namespace orvantix::win32 {

namespace {

// The kept directory, and the process's current directory as it was when
// the backend last set or read it.
struct DirectoryState {
    std::u16string kept;
    std::u16string processSeen;
    bool known = false;
};

DirectoryState& directoryState() {
    static DirectoryState state;
    return state;
}

// GetCurrentDirectoryW with a buffer that grows until the path fits; empty
// when the system cannot give it.
std::u16string processDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return {};
        if (length < buffer.size()) return ownText(std::wstring_view(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

// GetFullPathNameW of "D:" alone gives that drive's current directory.
std::optional<std::u16string> directoryOfDrive(char16_t letter) {
    const wchar_t drive[] = {static_cast<wchar_t>(letter), L':', L'\0'};
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(drive, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) return std::nullopt;
        if (length < buffer.size())
            return keptDirectoryForm(ownText(std::wstring_view(buffer.data(), length)));
        buffer.resize(length + 1);
    }
}

}  // namespace

std::u16string keptDirectory() {
    DirectoryState& state = directoryState();
    const std::u16string now = processDirectory();
    if (!state.known || now != state.processSeen) {
        state.kept = keptDirectoryForm(now).value_or(std::u16string());
        state.processSeen = now;
        state.known = true;
    }
    return state.kept;
}

// The process's current directory may be no longer than MAX_PATH - 2 (without
// the system's long-path setting); beyond that the kept directory alone moves,
// and the process stays where it was.
void keepDirectory(const std::u16string& directory) {
    DirectoryState& state = directoryState();
    if (directory.size() <= MAX_PATH - 2)
        (void)::SetCurrentDirectoryW(systemText(directory).c_str());
    state.kept = directory;
    state.processSeen = processDirectory();
    state.known = true;
}

// A name such as "D:x" goes on from the directory the system keeps for
// drive D: (the one a command prompt last used there, else its root).
std::optional<std::u16string> absoluteName(const std::string& name) {
    const std::u16string here = keptDirectory();
    if (here.empty()) return std::nullopt;
    const std::u16string wide = wideFromUtf8(name);
    if (const std::optional<char16_t> drive = otherDriveOf(here, wide)) {
        const std::optional<std::u16string> there = directoryOfDrive(*drive);
        if (!there) return std::nullopt;
        return resolvePath(*there, wide);
    }
    return resolvePath(here, wide);
}

std::optional<std::wstring> systemPathOf(const std::string& name) {
    const std::optional<std::u16string> absolute = absoluteName(name);
    if (!absolute) return std::nullopt;
    return systemPathOf(*absolute);
}

std::wstring systemPathOf(std::u16string_view absolute) {
    return systemText(extendedPath(absolute));
}

std::mutex& endingLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace orvantix::win32
