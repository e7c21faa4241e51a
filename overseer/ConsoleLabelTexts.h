#pragma once
// The texts and comparisons the console's label lists share: a label's
// talk/listen name and type text with their fallbacks, names compared
// ignoring letter case, descriptions compared by UTF-16 code unit, entered
// text made storable, and the check that a selector name is not taken.
//
// Threads: the user-interface thread only (the store's).
#include <string>
#include <string_view>

namespace orun {

class CConsoleLabelTable;

// SELECTOR_NAME, else EXTERNAL_NAME_LONG, else EXTERNAL_NAME_SHORT; "NO LABEL" when unknown.
std::string TalkListenName(const CConsoleLabelTable& labels, int label);
// "Party Line", "RTS Port", a client type's name...; "INVALID LABEL TYPE" when unknown.
std::string LabelTypeText(const CConsoleLabelTable& labels, int label);
// "Yes" or "No".
const char* YesNoText(bool yes);

// Negative, 0 or positive; ASCII letters compared ignoring case.
int CompareIgnoringCase(std::string_view a, std::string_view b);
// The two labels' descriptions ("<Invalid>" when unknown) by UTF-16 code unit.
int CompareDescriptions(const CConsoleLabelTable& labels, int a, int b);

// Double quotes become single quotes: the configuration file quotes texts.
std::string StorableText(std::string_view text);

// Whether another label than skipLabel already carries name as its
// talk/listen name or its listen-only name (exact comparison). With
// localClientsOnly only clients of the local system count.
bool IsSelectorNameTaken(const CConsoleLabelTable& labels, std::string_view name, int skipLabel,
                         bool localClientsOnly);

}  // namespace orun
