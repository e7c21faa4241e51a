/*
 * Keeps the prompts in a fixed array of slots beside a separate count, so a listed source keeps
 * its index until it leaves and free slots may lie between used ones. Players add and remove
 * sources; the mixer asks for prompts, adds their samples and then advances every listed source,
 * which frees the slots of those that have ended. The slots are plain pointers that own nothing,
 * so a source has to leave the list before it is destroyed.
 */
#include "server/channel/CPreRecordedAudioSourceList.h"

#include "common/log/Trace.h"
#include "server/channel/CPreRecordedAudioSource.h"

namespace orun {
namespace {
constexpr std::uint32_t kCode = TraceCode(kTraceAudioMixer);
}  // namespace

// Earlier finishes are traced first, so the log shows a slot given up before it shows the same
// slot taken again.
bool CPreRecordedAudioSourceList::Add(CPreRecordedAudioSource* source) {
  TraceFinished();
  if (!source || Contains(source)) return false;
  for (int i = 0; i < kSlots; ++i) {
    if (m_slots[static_cast<std::size_t>(i)]) continue;
    m_slots[static_cast<std::size_t>(i)] = source;
    ++m_count;
    TraceDetail(kCode, "CPreRecordedAudioSourceList::Add() ... Adding CPreRecordedAudioSource: %p, Index: %d",
                static_cast<const void*>(source), i);
    return true;
  }
  return false;
}

bool CPreRecordedAudioSourceList::Remove(CPreRecordedAudioSource* source) {
  TraceFinished();
  // A once-only prompt that ended by itself has already been taken out by the mixer, so false is a
  // normal answer here.
  if (m_count == 0 || !source) return false;
  for (int i = 0; i < kSlots; ++i) {
    if (m_slots[static_cast<std::size_t>(i)] != source) continue;
    m_slots[static_cast<std::size_t>(i)] = nullptr;
    --m_count;
    TraceDetail(kCode, "CPreRecordedAudioSourceList::Remove() ... Removing CPreRecordedAudioSource: %p, Index: %d",
                static_cast<const void*>(source), i);
    return true;
  }
  return false;
}

bool CPreRecordedAudioSourceList::Contains(const CPreRecordedAudioSource* source) const {
  if (m_count == 0) return false;
  for (const CPreRecordedAudioSource* listed : m_slots)
    if (listed == source) return true;
  return false;
}

void CPreRecordedAudioSourceList::IncrementSampleBufferIndex(int samples) {
  if (m_count == 0) return;
  for (int i = 0; i < kSlots; ++i) {
    CPreRecordedAudioSource*& slot = m_slots[static_cast<std::size_t>(i)];
    if (!slot || !slot->Advance(samples)) continue;
    // Twenty finishes fit between two traces; a further one still leaves the list but is not
    // reported.
    if (m_finishedCount < m_finished.size()) m_finished[m_finishedCount++] = {slot, i};
    slot = nullptr;
    --m_count;
  }
}

bool CPreRecordedAudioSourceList::IsAnyPlaying() const {
  if (m_count == 0) return false;
  for (const CPreRecordedAudioSource* source : m_slots)
    if (source && source->IsPlaying()) return true;
  return false;
}

bool CPreRecordedAudioSourceList::HasPromptFor(int listener) const {
  if (m_count == 0) return false;
  for (const CPreRecordedAudioSource* source : m_slots)
    if (source && source->IsPlaying() && source->IsDestination(listener)) return true;
  return false;
}

bool CPreRecordedAudioSourceList::AddPromptsFor(int listener, std::int64_t* sum, int samples) {
  bool added = false;
  // Several prompts for one listener add up in sum. No position moves here, so all listeners of a
  // prompt get the same samples until the list is advanced.
  for (const CPreRecordedAudioSource* source : m_slots)
    if (source && source->IsDestination(listener) && source->AddTo(sum, samples)) added = true;
  return added;
}

// Prints the pointer's value without reading the source, which may be gone by now.
void CPreRecordedAudioSourceList::TraceFinished() {
  for (std::uint32_t i = 0; i < m_finishedCount; ++i)
    TraceDetail(kCode,
                "CPreRecordedAudioSourceList::IncrementSampleBufferIndex() ... Removing CPreRecordedAudioSource: %p, "
                "Index: %d",
                static_cast<const void*>(m_finished[i].source), m_finished[i].index);
  m_finishedCount = 0;
}

CPreRecordedAudioSourceList& ProcessPromptList() {
  static CPreRecordedAudioSourceList list;
  return list;
}

}  // namespace orun
