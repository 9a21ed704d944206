/*
 * Resolves Windows path names as text, without asking the system. rootLength is the base: the
 * functions that resolve or climb measure the root first, so no step goes above a drive or share.
 * resolvePath starts from the name's own root or from the directory, then applies the remaining
 * names one by one through parentPath and joinNames. extendedPath comes last, since the system
 * takes what follows its prefix literally: slashes must be backslashes and dot steps gone by then.
 */
#include "platform/win32/rules/long_paths.h"

#include <vector>

namespace orvantix::win32 {

namespace {

constexpr std::u16string_view extendedPrefix = u"\\\\?\\";
constexpr std::u16string_view extendedUncPrefix = u"\\\\?\\UNC\\";

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool isDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool startsWithDrive(std::u16string_view path) {
    return path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':';
}

char16_t upperLetter(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool onDrive(std::u16string_view directory, char16_t letter) {
    return startsWithDrive(directory) && upperLetter(directory[0]) == upperLetter(letter);
}

// The length of the root at the start of path ("C:\" is 3, "\\server\share\"
// all of it); 0 when path has no drive or share root.
std::size_t rootLength(std::u16string_view path) {
    // A drive without a separator, as in "C:" or "C:notes", has no root here: it is relative to a
    // directory on that drive, and resolvePath and otherDriveOf rely on the 0 to tell it apart.
    if (startsWithDrive(path)) return path.size() >= 3 && isSeparator(path[2]) ? 3 : 0;
    if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return 0;
    std::size_t server = 2;
    while (server < path.size() && !isSeparator(path[server])) ++server;
    // A share root needs both names, so "\\srv" alone and an empty server name give 0.
    if (server == 2 || server >= path.size()) return 0;
    std::size_t share = server + 1;
    while (share < path.size() && !isSeparator(path[share])) ++share;
    if (share == server + 1) return 0;
    // The separator after the share counts when it is there: "\\srv\pub" gives 9, "\\srv\pub\a"
    // gives 10.
    return share < path.size() ? share + 1 : share;
}

std::u16string withBackslashes(std::u16string_view path) {
    std::u16string out(path);
    for (char16_t& c : out)
        if (c == u'/') c = u'\\';
    return out;
}

// Splits what follows the root into its names, the empty ones left out.
std::vector<std::u16string> namesOf(std::u16string_view rest) {
    std::vector<std::u16string> names;
    std::size_t start = 0;
    // The index runs one past the last character, so that a final name without a separator after
    // it is still added.
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || isSeparator(rest[i])) {
            if (i > start) names.emplace_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

std::u16string joinNames(std::u16string root, const std::vector<std::u16string>& names) {
    // The root must not be empty, as back() needs a character. With no names the result is the
    // root with its closing backslash.
    if (root.back() != u'\\') root += u'\\';
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) root += u'\\';
        root += names[i];
    }
    return root;
}

}  // namespace

bool isRootPath(std::u16string_view path) {
    const std::size_t root = rootLength(path);
    // One extra separator after the root is allowed, so "C:\\" is a root as well as "C:\".
    return root != 0 &&
           (root == path.size() || (root + 1 == path.size() && isSeparator(path.back())));
}

// Names stay exactly as they are: trailing dots and blanks belong to them.
std::optional<std::u16string> keptDirectoryForm(std::u16string_view path) {
    std::u16string plain;
    // The share prefix is tested first because it begins with the shorter one, which would leave
    // "UNC\srv\pub", a text without a root.
    if (path.substr(0, extendedUncPrefix.size()) == extendedUncPrefix)
        plain = u"\\\\" + withBackslashes(path.substr(extendedUncPrefix.size()));
    else if (path.substr(0, extendedPrefix.size()) == extendedPrefix)
        plain = withBackslashes(path.substr(extendedPrefix.size()));
    else
        plain = withBackslashes(path);
    const std::size_t root = rootLength(plain);
    if (root == 0) return std::nullopt;
    std::u16string rootText = plain.substr(0, root);
    if (rootText.back() != u'\\') rootText += u'\\';
    return joinNames(rootText, namesOf(std::u16string_view(plain).substr(root)));
}

// Gives "C:\a" for "C:\a\b" and "C:\" for "C:\a". A root is its own parent, and a path without a
// root comes back unchanged. A directory below the root should have no separator at its end, or
// only that is taken off.
std::u16string parentPath(std::u16string_view directory) {
    const std::size_t root = rootLength(directory);
    if (root == 0 || isRootPath(directory)) return std::u16string(directory);
    std::size_t end = directory.size();
    while (end > root && !isSeparator(directory[end - 1])) --end;
    while (end > root && isSeparator(directory[end - 1])) --end;
    std::u16string parent(directory.substr(0, end));
    if (end <= root && parent.back() != u'\\') parent += u'\\';
    return parent;
}

// A "." or ".." is a step only when it stands between separators; "..." or
// "a." are names of their own. An extended name is taken as it is, as the
// system takes it.
std::optional<std::u16string> resolvePath(std::u16string_view directory, std::u16string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.substr(0, extendedPrefix.size()) == extendedPrefix) return keptDirectoryForm(name);
    std::u16string start;
    std::u16string_view rest = name;
    if (const std::size_t root = rootLength(name); root != 0) {
        start = withBackslashes(name.substr(0, root));
        if (start.back() != u'\\') start += u'\\';
        rest = name.substr(root);
    } else if (startsWithDrive(name)) {
        // "C:notes" continues from directory only when that is on drive C, in either letter case.
        // For another drive nothing here tells its current directory, and otherDriveOf gives the
        // caller its letter.
        if (!onDrive(directory, name[0])) return std::nullopt;
        start = std::u16string(directory);
        rest = name.substr(2);
    } else if (isSeparator(name.front())) {
        const std::size_t directoryRoot = rootLength(directory);
        // Two leading separators that reach this point are an incomplete share such as "\\srv",
        // refused rather than read as a folder on the current drive. A single one keeps just the
        // root of directory.
        if (directoryRoot == 0 || (name.size() >= 2 && isSeparator(name[1]))) return std::nullopt;
        start = std::u16string(directory.substr(0, directoryRoot));
    } else {
        start = std::u16string(directory);
    }
    for (const std::u16string& step : namesOf(rest)) {
        if (step == u".") continue;
        if (step == u"..") {
            // Extra steps up stay at the root: "..\..\b" from "C:\a" goes to "C:\", stays there,
            // then gives "C:\b".
            start = parentPath(start);
            continue;
        }
        start = joinNames(start, {step});
    }
    return start;
}

// Gives the drive in upper case, so "d:x" and "D:x" get the same answer. A full path such as
// "D:\x" gives none, as it needs no current directory.
std::optional<char16_t> otherDriveOf(std::u16string_view directory, std::u16string_view name) {
    if (!startsWithDrive(name) || rootLength(name) != 0 || onDrive(directory, name[0]))
        return std::nullopt;
    return upperLetter(name[0]);
}

std::u16string extendedPath(std::u16string_view path) {
    // This test has to come before the share test, because the prefix itself starts with two
    // separators and would be given a second one.
    if (path.substr(0, extendedPrefix.size()) == extendedPrefix) return std::u16string(path);
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]))
        return std::u16string(extendedUncPrefix) + std::u16string(path.substr(2));
    // A drive path keeps its whole text after the prefix, while a share above loses its two
    // leading separators: "\\srv\pub\a" becomes "\\?\UNC\srv\pub\a".
    return std::u16string(extendedPrefix) + std::u16string(path);
}

}  // namespace orvantix::win32
