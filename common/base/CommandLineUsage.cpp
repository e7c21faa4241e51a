/*
 * Sorts out arguments a parser did not recognise and turns the findings into an exit status. The
 * parser calls NoteUnknownArgument as it goes, and AnswerUsage then decides once whether the
 * program starts.
 */
#include "common/base/CommandLineUsage.h"

namespace orun {

void NoteUnknownArgument(CommandLineUsage& usage, const std::string& argument) {
  if (argument == "--help" || argument == "-h") {
    usage.helpAsked = true;
  } else if (!usage.unknownOption) {
    usage.unknownOption = argument;
  }
}

std::optional<int> AnswerUsage(const CommandLineUsage& usage, std::string_view program, std::string_view text,
                               std::FILE* out, std::FILE* err) {
  // A help request wins: the user asked what the program takes.
  if (usage.helpAsked) {
    // A string_view need not end in a zero byte, so the length is passed as the precision.
    std::fprintf(out, "%.*s", static_cast<int>(text.size()), text.data());
    return 0;
  }
  if (usage.unknownOption) {
    std::fprintf(err, "%.*s: unknown option \"%s\"\n%.*s", static_cast<int>(program.size()), program.data(),
                 usage.unknownOption->c_str(), static_cast<int>(text.size()), text.data());
    return 2;
  }
  // Reached only without an unknown option, which is named first when both were found.
  if (!usage.refusedValue) return std::nullopt;
  std::fprintf(err, "%.*s: %s\n%.*s", static_cast<int>(program.size()), program.data(), usage.refusedValue->c_str(),
               static_cast<int>(text.size()), text.data());
  return 2;
}

}  // namespace orun
