#pragma once
// The keys of a REST label body: one table (name, value form, target,
// setter) in the order the keys are applied, and the checks of the value
// forms. A rule without a setter hands its value, spelt as the
// configuration file spells it, to the file's client-settings reader, so a
// client setting is stored by one piece of code whichever way it arrives.
//
// Threads: the table is constant; the setters run on the thread that
// delivered the request (see CLabelBodyReader).
#include <cstdint>
#include <span>
#include <string>

#include <cpprest/json.h>

#include "common/records/ConfigurationLimits.h"
#include "server/config/CLabelBodyReader.h"

namespace orun {

class CConfigurationData;

// How a key's JSON value must look (see LabelBodyForms.h).
enum class BodyForm : std::uint8_t {
  Text,          // a string, cut to the field's length
  Number,        // an integer
  Fraction,      // a number with a fraction or an exponent
  Flag,          // a string: "ON", "YES", "1" true, anything else false
  Word,          // a string; the setter looks the word up
  LoginName,     // a string naming a local client by its login name
  Quoted,        // a string, unquoted when it begins with '"', cut to the field's length
  Dotted,        // a string holding an IPv4 address
  StringNumber,  // a string holding a decimal number
  Array,         // an array, read by the setter
  Any,           // read by the setter
};

// What a key changes.
enum class BodyTarget : std::uint8_t {
  Label,        // the label the body belongs to
  ClientLabel,  // the label, when it is a local client's
  Client,       // the local client's records
  Members,      // the member list the resource selects
};

// A key's value once its form is checked.
struct BodyValue {
  const web::json::value* json = nullptr;
  std::int64_t number = 0;
  double fraction = 0.0;
  std::string text;
  bool on = false;
  int labelId = kNoLabel;
};

// What the keys of one body act on, and the result so far.
struct BodyContext {
  CConfigurationData& config;
  const std::string& soundFolder;
  int labelId;
  int client;  // -1 unless the label is a local client's
  LabelBodyMembers members;
  LabelBodyResult result;
};

using BodySetter = void (*)(BodyContext&, const BodyValue&);

struct BodyKeyRule {
  const char* name;
  BodyForm form;
  BodyTarget target;
  BodySetter set;         // nullptr: the client-settings reader takes the value in the file's spelling
  std::uint8_t maxUnits;  // Text and Quoted: the field's length in UTF-16 units (0: not cut here)
};

// The rules in the order they are applied.
std::span<const BodyKeyRule> LabelBodyKeyRules();
// Whether the rule acts on what the context holds (client keys need a local client).
bool RuleReaches(const BodyKeyRule& rule, const BodyContext& context);
// Checks the value's form and takes what the setter needs; false when the
// value does not have the rule's form (the key changes nothing).
bool ReadBodyForm(const BodyKeyRule& rule, const web::json::value& json, const CConfigurationData& config,
                  BodyValue& out);
// The value as the configuration file spells it, for the client-settings reader.
std::u16string FileSpellingOf(const BodyKeyRule& rule, const BodyValue& value);

}  // namespace orun
