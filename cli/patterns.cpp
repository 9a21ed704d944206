#include "cli/patterns.h"

#include "platform/core/directory_lister.h"
#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

// The files the browser lists as pictures: whatever their attributes, but
// no directory and nothing that is no file.
constexpr unsigned fileMask =
    attributes::readOnly | attributes::hidden | attributes::system | attributes::archive;

// Where the folder part of operand ends: after its last separator (the
// system's, or "/", which every system takes), or 0 for none.
std::size_t lastNameStart(const std::string& operand, const System& system) {
    const std::size_t own = operand.rfind(system.pathSeparator());
    const std::size_t slash = operand.rfind('/');
    const std::size_t at = own == std::string::npos                    ? slash
                           : slash == std::string::npos || slash < own ? own
                                                                       : slash;
    return at == std::string::npos ? 0 : at + 1;
}

// The folder as enterDirectory takes it: without its last separator, unless
// that leaves a root ("", "C:").
std::string folderToEnter(const std::string& folder) {
    const std::string bare = folder.substr(0, folder.size() - 1);
    return bare.empty() || bare.back() == ':' ? folder : bare;
}

// The names in folder (as typed, "" for the current one) that match pattern.
std::vector<std::string> matchesIn(System& system, const std::string& folder,
                                   const std::string& pattern) {
    std::vector<std::string> names;
    const std::string here = system.currentDirectory();
    if (!folder.empty() &&
        system.enterDirectory(folderToEnter(folder)).failure != EnterFailure::none)
        return names;
    DirectoryLister lister(system);
    const DirectoryLister::Matches matches = lister.search(pattern, fileMask);
    for (std::size_t i = 0; i < matches.size(); ++i)
        names.push_back(folder + std::string(matches.name(i)));
    if (!folder.empty()) system.enterDirectory(here);
    return names;
}

}  // namespace

bool isPattern(const std::string& operand, const System& system) {
    return operand != "-" &&
           operand.find_first_of("*?", lastNameStart(operand, system)) != std::string::npos;
}

Expansion expandPatterns(const std::vector<std::string>& operands, System& system) {
    Expansion expansion;
    for (const std::string& operand : operands) {
        if (!isPattern(operand, system)) {
            expansion.operands.push_back(operand);
            continue;
        }
        const std::size_t start = lastNameStart(operand, system);
        std::vector<std::string> names =
            matchesIn(system, operand.substr(0, start), operand.substr(start));
        if (names.empty()) expansion.unmatched.push_back(operand);
        expansion.operands.insert(expansion.operands.end(), names.begin(), names.end());
    }
    return expansion;
}

PatternVerdict expandCommandPatterns(Command& command, const CommandDeclaration& declaration,
                                     System& system, std::FILE* err) {
    std::vector<std::string>& operands = declaration.operandsIn(command);
    Expansion expansion = expandPatterns(operands, system);
    operands = std::move(expansion.operands);
    const std::string operand(declaration.operand);
    if (command.output && operands.size() > 1) {
        system.writeText(err, "orvantix: --output takes one " + operand + ", not " +
                                  std::to_string(operands.size()) + " (see 'orvantix " +
                                  std::string(declaration.name) + " --help')\n");
        return PatternVerdict{2, false};
    }
    for (const std::string& pattern : expansion.unmatched)
        system.writeText(err,
                         "orvantix: no " + operand + " matches " + printableText(pattern) + "\n");
    return PatternVerdict{expansion.unmatched.empty() ? 0 : 1, !operands.empty()};
}

}  // namespace orvantix
