// command_table.h - ndctl's commands: the table that the parser reads (each command's name,
// arguments and options) and that the help texts are made from.
#ifndef ZORV_TOOLS_NDCTL_COMMAND_TABLE_H
#define ZORV_TOOLS_NDCTL_COMMAND_TABLE_H

#include <string>
#include <vector>

#include "command_line.h"

namespace ndctl {

struct OptionInfo {
    const char* name;
    const char* valueName;   // null: a flag without value
};

struct CommandInfo {
    const char* name;
    Command command;
    std::vector<const char*> positionals;
    std::vector<OptionInfo> options;
    const char* summary;
    const char* details;
    const char* examples;   // lines of "ndctl ..." with what they do
    const char* exitStatus = nullptr;   // the command's own exit statuses; null: the general ones
};

// Every command, in the order the general help lists them.
const std::vector<CommandInfo>& Commands();
const CommandInfo* FindCommand(const std::string& name);

// "ndctl [options] arm WAIT SCAN"
std::string Usage(const CommandInfo& info);
std::string GeneralHelp();
std::string CommandHelp(const CommandInfo& info);

}  // namespace ndctl

#endif
