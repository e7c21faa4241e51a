#pragma once
// Applies a REST label body to the configuration store: the JSON object of
// one label whose keys are those of the label's section of the
// configuration file, as the JSON view (CConfigurationJsonSink) writes them,
// so a body read by GET and sent back changes nothing.
//
// One table of keys (name, value form, target, setter) drives the reading,
// in a fixed order; each key is applied at once and independently (a key
// that is absent or of another form is skipped). Label keys act on the
// label itself; client keys only on a local client's label, whose number is
// the index of the client records they change (on any other label the
// number is no client index, so they are ignored). Passwords are not read
// here: the view never shows them.
//
// Field setters mark nothing: after the body the records it changed (audio
// settings, options, selector block) are handed to CClientRecordEditor as
// whole records, which marks them and asks for a save exactly as a record
// received from a console would (so a template client's followers copy
// them too); the label, gains, listen sets, last-connect time and members
// are changed through setters that mark themselves.
//
// Threads: the thread that delivered the request, holding the store's edit
// lock (CConfigurationEditLock, ConfigurationLock.h) across each call: a body
// is one change of the store.
#include <string>
#include <string_view>

#include <cpprest/json.h>

#include "server/config/CClientSettingsReader.h"

namespace orun {

class CConfigurationData;

// What ReadLabelBody gives (the values the REST resources answer from).
enum class LabelBodyResult : int {
  Done = -1,       // read; keys of the wrong form were skipped
  JsonError = 20,  // a JSON error ended the reading; keys applied before it stay
};

// Which member list "MEMBERS" feeds: the resource's category decides.
enum class LabelBodyMembers { None, PartyLine, FixedGroup };

class CLabelBodyReader {
 public:
  // soundFolder: where ring-tone and answer sound files must lie.
  CLabelBodyReader(CConfigurationData& config, std::string soundFolder);

  // Applies the body to the label (id) and, for a local client whose
  // number is `number`, to its client records.
  LabelBodyResult ReadLabelBody(int labelId, int number, const web::json::value& body, LabelBodyMembers members);
  // "SELECTORS" into the client's selector block (not an array: nothing).
  LabelBodyResult ReadSelectorAssignments(int client, const web::json::value& body);
  // "MEMBERS" of a local party line: its membership becomes the list.
  LabelBodyResult ReadPartyLineMembers(int labelId, const web::json::value& body);
  // "MEMBERS" of a local fixed group: its member set becomes the list.
  // JsonError when strict and the body has no "MEMBERS".
  LabelBodyResult ReadFixedGroupMembers(int labelId, const web::json::value& body, bool strict);
  // The label id of the local client with this login name (see LabelBodyForms.h).
  bool FindClientByLoginName(std::string_view name, int& labelId) const;

 private:
  CConfigurationData& m_config;
  std::string m_soundFolder;
  CClientSettingsReader m_settings;
};

}  // namespace orun
