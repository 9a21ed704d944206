#pragma once
// Windows paths as the backend keeps them: the current directory as a plain
// absolute path ("C:\Pictures", "C:\" at a drive root, "\\server\share\x"),
// and every name reached through the extended form ("\\?\C:\Pictures\a.bmp",
// "\\?\UNC\server\share\x"), which has no length limit of 260 and takes names
// as they are, trailing dots and blanks and device names such as CON included.
// Pure, so it is tested on every build.

#include <optional>
#include <string>
#include <string_view>

namespace orvantix::win32 {

// Whether path is the root of a drive ("C:\") or of a share ("\\server\share\").
bool isRootPath(std::u16string_view path);

// The directory in the form the backend keeps: the extended prefix taken off,
// "/" as "\", no trailing "\" but at a root. None for a path that is not
// absolute with a drive or a share.
std::optional<std::u16string> keptDirectoryForm(std::u16string_view path);

// The directory above; the root itself at a root.
std::u16string parentPath(std::u16string_view directory);

// Where name leads from directory: a name with "\" or "/" goes step by step
// ("." stays, ".." goes up but never above the root); an absolute name
// ("D:\x", "\\server\share", "\\?\...") stands for itself, one that starts
// at a root ("\x", "/x") starts at the root of directory, and one on a drive
// but without its root ("C:x") goes on from directory when that is on the
// drive. None for an empty name, a "\\" that names no share, or a "D:x" on
// another drive, which goes on from that drive's own directory instead.
std::optional<std::u16string> resolvePath(std::u16string_view directory, std::u16string_view name);

// The drive, as a capital letter, of a name such as "D:x" that goes on from
// the current directory of a drive other than the one directory is on.
std::optional<char16_t> otherDriveOf(std::u16string_view directory, std::u16string_view name);

// The extended form of a kept absolute path, for every call into the system.
std::u16string extendedPath(std::u16string_view path);

}  // namespace orvantix::win32
