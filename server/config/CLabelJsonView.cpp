/*
 * Fills a JSON object for one label from its record and the snapshot of references, then lets the
 * section writer add the label's keys through the JSON sink.
 */
#include "server/config/CLabelJsonView.h"

#include "server/config/CConfigurationData.h"
#include "server/config/CConfigurationJsonSink.h"
#include "server/config/CLabelSectionWriter.h"

namespace orun {

bool CLabelJsonView::Write(int label, web::json::value& object, bool full) const {
  CConfigurationJsonSink sink(object);
  const tagLabelInfo* record = m_config.GetLabelRecord(label);
  if (!record) return false;
  // The label argument may be a client index, so the id is taken from the record.
  const std::int16_t labelId = record->labelId;
  object["ID"] = web::json::value::number(labelId);
  object["ALIAS"] = JsonText(m_references.Of(labelId).View());
  return CLabelSectionWriter(m_config, m_references).WriteLabelKeys(sink, label, full);
}

}  // namespace orun
