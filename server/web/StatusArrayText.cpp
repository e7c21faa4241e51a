/*
 * Frames JSON objects into an array appended to the caller's string, adding a separator before all
 * but the first object.
 */
#include "server/web/StatusArrayText.h"

namespace orun {

void CStatusArrayText::Open() {
  if (m_open) return;
  m_body += "[\n";
  m_open = true;
}

void CStatusArrayText::Add(const web::json::value& object) {
  Open();
  if (m_hasObjects) m_body += ",\n";
  m_body += object.serialize();
  m_hasObjects = true;
}

void CStatusArrayText::Close() {
  if (m_open) m_body += "\n]\n";
}

}  // namespace orun
