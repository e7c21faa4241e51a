#pragma once
// What a program does with a command line that asks for its usage or holds
// an argument it does not know: it says what it takes and ends before it
// starts anything (no toolkit, no display, no port).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace orun {

// What a program's command-line parser found besides the options it knows.
struct CommandLineUsage {
  bool helpAsked = false;     // "--help" or "-h"
  std::optional<std::string> unknownOption;  // the first argument the program does not know, as given
  std::optional<std::string> refusedValue;   // why an option's value cannot be taken ("/ip_port 70000 is ...")
};

// Notes an argument the parser does not know: "--help" and "-h" ask for the
// usage, anything else is kept (the first one only) to be named.
void NoteUnknownArgument(CommandLineUsage& usage, const std::string& argument);

// nullopt: the program starts. Otherwise its exit status: 0 after the usage
// on out for a help request, 2 after a line naming the unknown option (or
// the refused value) and the usage on err. program heads the line
// ("Crossbar: ...").
std::optional<int> AnswerUsage(const CommandLineUsage& usage, std::string_view program, std::string_view text,
                               std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace orun
