#pragma once
// The JSON view of labels: one label's object with "ID" and "ALIAS" first,
// then the keys of its section of the configuration file, in the order the
// section writer gives them (the summary form without the client's records,
// the full form with them). One view takes the label references once, so a
// list of labels is written from one snapshot of the login names.
//
// Threads: reads the configuration in place; the caller holds the store's
// read (or edit) lock across the view's life.
#include <cpprest/json.h>

#include "server/config/CLabelReferences.h"

namespace orun {

class CConfigurationData;

class CLabelJsonView {
 public:
  explicit CLabelJsonView(const CConfigurationData& config) : m_config(config), m_references(config) {}

  // The label (id, or local client index below 10000) into object, which
  // becomes an object that keeps member order; false when not found.
  bool Write(int label, web::json::value& object, bool full) const;

 private:
  const CConfigurationData& m_config;
  const CLabelReferences m_references;
};

}  // namespace orun
