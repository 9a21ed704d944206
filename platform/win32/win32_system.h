#pragma once
// The Windows system as the portable code takes it: every call goes to the
// backend's function of the same name (system_functions.h).

#include "platform/core/system.h"
#include "platform/win32/directory_watches.h"

namespace orvantix {

class Win32System final : public System {
public:
    OpenedFile openForReading(const std::string& name) override;
    std::size_t readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity) override;
    std::uint64_t seekFile(SystemHandle file, std::uint64_t offset) override;
    void closeFile(SystemHandle file) override;
    std::optional<FileLook> lookAtFile(const std::string& name) override;

    OutputFailure beginReplacement(const std::string& name, Replacement& replacement) override;
    OutputFailure writeReplacement(Replacement& replacement, const char* data,
                                   std::size_t size) override;
    OutputFailure finishReplacement(Replacement& replacement) override;
    void abandonReplacement(Replacement& replacement) override;

    OpenedDirectory openCurrentDirectory() override;
    void closeDirectory(OpenedDirectory& directory) override;
    bool readDirectoryEntries(const OpenedDirectory& directory, DirectoryReading& entries) override;
    unsigned flagsBehindLink(const OpenedDirectory& directory, const std::string& name) override;
    bool isReadOnly(const OpenedDirectory& directory, const std::string& name) override;
    std::string_view pathSeparator() const override;
    std::string_view discardingRedirection() const override;
    bool shellExpandsPatterns() const override;
    std::string currentDirectory() override;
    void changeDirectory(const std::string& name) override;
    DirectoryEntering enterDirectory(const std::string& name) override;

    bool writeText(std::FILE* stream, std::string_view utf8) override;

    LocalTime localTime() override;

private:
    DirectoryWatches directoryWatches_;
};

}  // namespace orvantix
