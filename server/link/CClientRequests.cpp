/*
 * Carries out the requests one connected client sends: status reports, changed records, talk and
 * listen keys, file transfers, gain steps, party-line lists and actions on other clients. A
 * handler typically copies the payload into a structure, checks the label or the sender's rights,
 * and then acts through the configuration, the session or the services, or queues an answer on the
 * context's output. Handlers without a byte count read a fixed size, so the payload must be known
 * to hold that much before they are called. Two flags last for one connection and have to be reset
 * before its first status report.
 */
#include "server/link/CClientRequests.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "common/log/ActivityLog.h"
#include "common/records/ClientTypes.h"
#include "common/base/DataFile.h"
#include "common/net/MessageParsers.h"
#include "common/records/RecordFields.h"
#include "common/base/StringHelpers.h"
#include "common/log/Trace.h"
#include "platform/File.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CSelectorEditor.h"
#include "server/config/LocalClients.h"
#include "server/config/SystemSounds.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/ISessionLinks.h"

namespace orun {
namespace {

// This and the next two values fill report fields that a shorter status report does not carry, so
// that they are not mistaken for a measured 0.
constexpr std::uint8_t kUnknownProcessorLoad = 255;
constexpr std::uint16_t kUnknownDeviation = 0xFFFF;
constexpr std::uint8_t kNoBattery = 255;
constexpr int kDelecKeysPerLayer = 50;
// Limit in both directions for the sum of the system, client and selector gain steps.
constexpr int kMaxGainStepSum = 3;
// Sent in place of a label id, this asks for the client's whole gain list to be cleared.
constexpr std::uint16_t kAllSelectorGains = 0xFFFF;
constexpr std::uint16_t kBroadcastToPanels = 0xFFFF;
constexpr std::size_t kFileNameChars = 20;
constexpr int kSystemSoundTalkOn = 8;  // then talk off, listen on, listen off
constexpr int kMaxFolderGains = 20;
constexpr std::uint32_t kMaxTransferBytes = kMaxFileTransferBytes;

std::uint32_t TraceId(int client) { return TraceCode(kTraceClientHandler, static_cast<std::uint32_t>(client)); }


// A peer's file name: at most 20 characters of the field, as UTF-8.
std::string PeerFileName(const char16_t* field, std::size_t chars) {
  // One element longer than the characters copied and zero-filled, so the text is terminated even
  // when the peer fills its field completely.
  char16_t local[kFileNameChars + 1] = {};
  std::memcpy(local, field, std::min(chars, kFileNameChars) * sizeof(char16_t));
  return FieldToUtf8(local, kFileNameChars + 1);
}

}  // namespace

// Makes the next status report count as the first one again, which sets the session online and
// triggers the voice activity handling for panels.
void CClientRequests::ResetForConnection() {
  m_firstReportSeen = false;
  m_voiceActivityDelayed = false;
}

// --- Status report -------------------------------------------------------------

bool CClientRequests::StatusReport(const std::uint8_t* payload, std::size_t bytes) {
  // The return value tells whether this was the connection's first report, not whether it was
  // accepted: a refused report still counts as the first.
  CClientSession& session = *m_context.session;
  const bool first = !m_firstReportSeen;
  StatusReportPayload report{};
  const bool accepted = ParseStatusReport(payload, bytes, report) == PayloadCheck::Ok;
  if (accepted) {
    // A report shorter than the current structure is completed here before it is stored. One
    // particular length lacks the two load values as well; other short lengths keep the loads they
    // brought. The jitter buffer size comes from the client's stored audio settings, or is 0
    // without them.
    if (bytes < sizeof report) {
      const bool withoutLoad = bytes == kStatusReportWithoutLoadBytes;
      report.systemLoadPercent = withoutLoad ? kUnknownProcessorLoad : report.systemLoadPercent;
      report.processLoadPercent = withoutLoad ? kUnknownProcessorLoad : report.processLoadPercent;
      report.peakArrivalDeviationMs = kUnknownDeviation;
      const tagAudioSettings* audio = Config().AudioSettings().Get(Client());
      report.jitterBufferMs = audio ? audio->jitterBufferSizeMs : 0;
      report.batteryLevel = kNoBattery;
      report.batteryState = kNoBattery;
    } else {
      m_context.services.ReportBattery(session, report.batteryLevel, report.batteryState);
    }
    StatusReportPositionTail tail{};
    // Copies only what arrived beyond the base report and at most the tail's size, so a partial
    // tail leaves its remaining fields as initialised.
    if (bytes > sizeof report) std::memcpy(&tail, payload + sizeof report, std::min(bytes - sizeof report, sizeof tail));
    // The exact length selects the layout. The two forms hold the first two values in opposite
    // order, which is why valueAt24 and valueAt32 change places between the calls. With another
    // length no position is set.
    if (bytes == kStatusReportWithPositionBytes) {
      m_context.services.SetGeoMappingClientPosition(Client(), tail.valueAt24, tail.valueAt32, 0, 0, 0);
    } else if (bytes == kStatusReportWithLocationBytes) {
      m_context.services.SetGeoMappingClientPosition(Client(), tail.valueAt32, tail.valueAt24, tail.valueAt40,
                                                     tail.valueAt42, tail.valueAt44);
    }
    StatusResponsePayload answer{};
    // Each counter is read atomically, but the pair is not one snapshot: a packet may be counted
    // between the two loads. The same two numbers go into the stored report and the answer, so
    // those agree.
    answer.packetsReceived = session.Audio().PacketsReceived().load(std::memory_order_relaxed);
    answer.packetsLost = session.Audio().PacketsLost().load(std::memory_order_relaxed);
    m_context.services.StoreStatusReport(Client(), report, static_cast<int>(bytes),
                                         {answer.packetsReceived, answer.packetsLost});
    // Only a client that sends at least the full report gets the server's own receive figures; for
    // the others these answer fields keep their initial values.
    if (bytes >= sizeof report) {
      const ServerReceiveStatistics own = m_context.services.ReceiveStatistics(Client());
      answer.peakArrivalDeviationMs = own.peakArrivalDeviationMs;
      answer.jitterBufferMs = own.jitterBufferMs;
    }
    (void)m_context.out.Copy(MessageId::CLIENT_STATUS_RESPONSE, 0, &answer, sizeof answer);
  } else {
    TraceWarning(TraceId(Client()), "[%s]: CLIENT_STATUS_REPORT of %d bytes not stored", m_context.Name(),
                 static_cast<int>(bytes));
  }
  // Stands outside the accepted branch, so a client whose report cannot be parsed still goes
  // online.
  if (first) {
    m_firstReportSeen = true;
    session.SetOnline(true);
    if (IsPanelType(Config().ClientTypeOf(Client()))) {
      if (m_context.version.IsOlderThan(3, 0, 0, 60)) m_voiceActivityDelayed = true;
      else m_context.services.SendVoiceActivityStates(session);
    }
  }
  return first;
}

// --- Records from the client ----------------------------------------------------

void CClientRequests::FoldGainsFromSelectorBlock() {
  // Reverse of the folding in CClientRecordQueue::QueueSelectorAssignments: older clients return
  // their gains inside the selector entries, and these are gathered here into the separate gain
  // list.
  const tagSelectorAssignments* block = Config().SelectorAssignments().Get(Client());
  if (!block) return;
  const int count = std::clamp<int>(block->selectorCount, 0, kMaxSelectors);
  tagSelectorVolumeGains gains{};
  int collected = 0;
  for (int i = 0; i < count; ++i) {
    const tagSelectorAssignment& entry = block->entries[i];
    const int step = entry.GetRxGainStep();
    // A zero low nibble means that the entry carries no gain, so it takes no place in the list.
    if ((entry.rxGainStep & 0x0F) == 0) continue;
    // Counting goes on past the limit while storing stops, which lets the check after the loop
    // notice that there were too many.
    if (collected < kMaxFolderGains) gains.entries[collected] = {entry.labelId, static_cast<std::int16_t>(step)};
    ++collected;
  }
  // With more than 20 gains the stored list stays as it was, rather than being replaced by the
  // first 20.
  if (collected > kMaxFolderGains) return;
  // The size passed below is two bytes for the count and four for each entry, so 3 gains give 2 +
  // 4 * 3 = 14. If no entry carried a gain, an empty list of 2 bytes is set.
  gains.count = static_cast<std::int16_t>(collected);
  (void)Config().SetSelectorVolumeGainList(Client(), &gains, 2 + 4 * static_cast<std::size_t>(collected));
  // The session loads its gains from the configuration, so it has to be told after the list was
  // changed.
  m_context.session->LoadSelectorVolumeGains();
}

void CClientRequests::SelectorAssignments(const std::uint8_t* payload, std::size_t bytes) {
  TraceInfo(TraceId(Client()), "[%s]: Processing CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS  (iSize: %d)",
            m_context.Name(), static_cast<int>(bytes));
  LogActivity("[%s]: Client Configuration changed ... Selector Assignments updated", m_context.Name());
  // The editor decides whether the block is acceptable. After a refusal nothing further happens,
  // so neither the change mark nor the gain list is touched.
  if (!CClientRecordEditor(Config()).SetSelectorAssignments(Client(), payload, bytes, false)) {
    TraceError(TraceId(Client()), "[%s]: ***ERROR*** Selector Assignments refused (iSize: %d)", m_context.Name(),
               static_cast<int>(bytes));
    return;
  }
  (void)Config().TestAndClearSelectorAssignmentsChanged(Client());
  // Must use the same version limit as QueueSelectorAssignments. With different limits a client
  // could be sent gains in one form and have them read back in the other.
  if (m_context.version.IsOlderThan(4, 2, 2, 1)) FoldGainsFromSelectorBlock();
}

void CClientRequests::ClientOptions(const std::uint8_t* payload, std::size_t bytes) {
  TraceInfo(TraceId(Client()), "[%s]: Received CONFIGURATION_DATA_CLIENT_OPTIONS", m_context.Name());
  // The change mark is cleared only after a successful store, as the client already holds the
  // options it has just sent.
  if (!CClientRecordEditor(Config()).SetClientOptions(Client(), payload, bytes, false)) return;
  (void)Config().TestAndClearClientOptionsChanged(Client());
}

void CClientRequests::AudioSettings(const std::uint8_t* payload, std::size_t bytes) {
  TraceInfo(TraceId(Client()), "[%s]: Received CONFIGURATION_DATA_AUDIO_SETTINGS", m_context.Name());
  // The rate is taken straight from the payload before the editor sees it, so the payload must
  // reach at least to the end of this field.
  const std::uint16_t rate = GetLe16(payload + offsetof(tagAudioSettings, encodeSampleRateHz));
  const bool rateAllowed = rate == 8000 || rate == 16000 || rate == 32000;
  if (!rateAllowed)
    TraceError(TraceId(Client()), "[%s]: ***ERROR*** Audio Encode Sample rate invalid ... %d", m_context.Name(), rate);
  // The editor is not called for a rate outside the list, so a request for 44100 Hz, for example,
  // leaves the stored record as it was.
  if (!rateAllowed || !CClientRecordEditor(Config()).SetAudioSettings(Client(), payload, bytes, false)) {
    // Refused (a rate a client may not choose itself, or a codec that cannot
    // be created at it): the client is sent what it keeps.
    Config().ClientFlags().Set(ClientFlag::Audio, Client());
    return;
  }
  (void)Config().TestAndClearAudioSettingsChanged(Client());
}

// Sends the label records that match the client's filter and that it does not have yet. The
// completing message goes out even when no label matched, so the client can tell that the answer
// has ended.
void CClientRequests::LabelListFiltered(const std::uint8_t* payload) {
  const int category = payload[0];
  const int systemIndex = payload[1];
  const int kind = payload[2];
  TraceInfo(TraceId(Client()),
            "[%s]: process CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST ... System Type: %d, System Index: %d, "
            "Label Category: %d",
            m_context.Name(), category, systemIndex, kind);
  CConfigurationData& config = Config();
  const CBitSet& sent = m_context.session->LabelRecordsSent();
  std::int16_t label = kNoLabel;
  // The label variable is also the cursor: it starts at kNoLabel, each call moves it to the next
  // match, and kNoLabel returned ends the loop.
  while (config.GetNextLabel(label, category, systemIndex, kind, false) != kNoLabel) {
    // QueueLabelRecord makes the same test. Doing it here too spares the text lookup, the
    // restriction check and a trace line for a label already sent.
    if (sent.TestBit(static_cast<std::uint16_t>(label - kFirstLabelId))) continue;
    const std::string name = config.GetLabelText(label, 0, true);
    // Starts as false, so a label counts as restricted only if the lookup says so. A restricted
    // label keeps its sent bit clear and is examined again on the next request.
    bool restricted = false;
    config.GetSelectorAssignmentRestriction(label, kNoLocalAssignmentByUserBit, restricted);
    if (restricted) {
      TraceInfo(TraceId(Client()),
                "[%s]: Not sending CONFIGURATION_DATA_LABEL_LIST_UPDATE due to assignment restriction ... Selector "
                "Name: %s",
                m_context.Name(), name.c_str());
      continue;
    }
    TraceDetail(TraceId(Client()), "[%s]: Queuing CONFIGURATION_DATA_LABEL_LIST_UPDATE (iSize: %d) ... Selector Name: %s",
                m_context.Name(), static_cast<int>(sizeof(tagLabelInfo)), name.c_str());
    (void)m_records.QueueLabelRecord(label);
  }
  (void)m_context.out.Empty(MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE, 0xFFFF);
}

// --- Talk and listen -------------------------------------------------------------

void CClientRequests::TalkListen(TalkListenAction action, std::uint16_t labelWord) {
  static const char* const kTexts[] = {"[%s]: Received DESKSET_TALK_ON (Label ID: %d)",
                                       "[%s]: Received DESKSET_TALK_OFF (Label ID: %d)",
                                       "[%s]: Received DESKSET_LISTEN_ON (Label: %d)",
                                       "[%s]: Received DESKSET_LISTEN_OFF (Label: %d)"};
  // The message carries the label as an unsigned word but ids are signed, so 0xFFFF becomes -1
  // here.
  const int labelId = static_cast<std::int16_t>(labelWord);
  switch (action) {
    case kTalkOn: TraceInfo(TraceId(Client()), kTexts[0], m_context.Name(), labelId); break;
    case kTalkOff: TraceInfo(TraceId(Client()), kTexts[1], m_context.Name(), labelId); break;
    case kListenOn: TraceInfo(TraceId(Client()), kTexts[2], m_context.Name(), labelId); break;
    case kListenOff: TraceInfo(TraceId(Client()), kTexts[3], m_context.Name(), labelId); break;
  }
  CClientSession& session = *m_context.session;
  LabelIdentity identity;
  // The identity is filled in only for a label in range with a known record, so the branches below
  // test this flag before they read it.
  const bool known = IsLabelIdInRange(labelId) && Config().GetLabelIdentity(labelId, identity);
  // Switching listen off needs its own path for these two label categories. Other actions, and
  // labels that are not known, go to the session's SetTalkListen.
  if (action == kListenOff && known && identity.category == kSystemRts) {
    session.Requests().ReleaseTelexListen(labelId);
  } else if (action == kListenOff && known && identity.category == kSystemDelec) {
    // The label's number is split into a layer and a key within it: with 50 keys per layer, number
    // 120 becomes layer 2 and key 20.
    m_context.environment.delec->DeactivateListen(Client(), identity.number / kDelecKeysPerLayer,
                                                  identity.number % kDelecKeysPerLayer);
    // The listen is recorded in two places, the session's own bit set and the shared listen table.
    // Both are cleared, and both count from kFirstLabelId.
    session.Requests().RemoteListens().ClearBit(static_cast<std::uint16_t>(labelId - kFirstLabelId));
    m_context.environment.tables->ListenStates().ClearLabel(Client(), labelId - kFirstLabelId);
    LogActivity("[%s]: Listen deactivated for %s", m_context.Name(), Config().GetLabelText(labelId, 0, true).c_str());
  } else {
    (void)session.SetTalkListen(action, labelId);
  }
  // Only a client with a panel options record that has this flag set hears the sound, and it does
  // not depend on the outcome above. The sound number is 8 plus the action, so the actions must be
  // numbered from 0 in the order talk on, talk off, listen on, listen off; listen on gives 10.
  const tagPanelClientOptions* options = Config().ClientOptions().Panel(Client());
  if (options && (options->flags7 & kPlaySelectorActivationMessages))
    m_context.services.PlaySystemSound(session, kSystemSoundTalkOn + static_cast<int>(action));
}

// --- Files -----------------------------------------------------------------------

std::optional<std::size_t> CClientRequests::ReadRequestedFile(const std::string& name, const std::string& folder,
                                                              std::unique_ptr<std::uint8_t[]>& data) {
  // The buffer has the full transfer size because the file's length is not known beforehand. It
  // stays allocated when reading fails, so the caller has a valid pointer in both cases; an empty
  // result means failure, while 0 means an empty file.
  data.reset(new std::uint8_t[kMaxTransferBytes]);
  std::size_t read = 0;
  if (ReadDataFile(name, folder, data.get(), kMaxTransferBytes, read)) return read;
  TraceError(TraceId(Client()), "[%s] ***ERROR*** Unable to open requested file ... File Name: %s\\%s",
             m_context.Name(), folder.c_str(), name.c_str());
  return std::nullopt;
}

void CClientRequests::UserInterfaceFile(const std::uint8_t* payload) {
  FileNamePayload request;
  std::memcpy(&request, payload, sizeof request);
  const std::string name = PeerFileName(request.fileName, 21);
  TraceInfo(TraceId(Client()), "[%s] CLIENT_USER_INTERFACE_FILE_REQUEST ... Filename: %s", m_context.Name(),
            name.c_str());
  std::unique_ptr<std::uint8_t[]> data;
  // A file that cannot be read is answered with length 0 and the requested name, so the client
  // still gets a response.
  const std::size_t read = ReadRequestedFile(name, GraphicsFolderIn(CrossbarDataFolder()), data).value_or(0);
  char16_t wide[21] = {};
  Utf8ToField(name, wide, 21);
  (void)m_context.out.Owned(MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE, 0,
                            BuildUserInterfaceFileResponse(wide, 21, data.get(), static_cast<std::uint32_t>(read)));
}

// Unlike a user-interface file, a sound that is unknown or cannot be read gets no response, only
// an error trace. The response carries the sound id as its parameter, which ties it to the
// request.
void CClientRequests::SoundResource(std::uint16_t soundId) {
  const std::string name = GetSystemSoundFileName(soundId);
  if (name.empty()) {
    TraceError(TraceId(Client()), "[%s] ***ERROR*** Invalid Sound Resource ID ... Resource ID: %d", m_context.Name(),
               soundId);
    return;
  }
  std::unique_ptr<std::uint8_t[]> data;
  const std::optional<std::size_t> size = ReadRequestedFile(name, SoundFolderIn(CrossbarDataFolder()), data);
  if (!size) return;
  const std::size_t read = *size;
  TraceInfo(TraceId(Client()), "[%s] DESKSET_SOUND_RESOURCE_REQUEST ... Resource ID: %d, Filename: %s, Filesize: %d",
            m_context.Name(), soundId, name.c_str(), static_cast<int>(read));
  char16_t wide[51] = {};
  Utf8ToField(name, wide, 51);
  (void)m_context.out.Owned(MessageId::DESKSET_SOUND_RESOURCE_RESPONSE, soundId,
                            BuildSoundResourceResponse(wide, 51, data.get(), static_cast<std::uint32_t>(read)));
}

// --- Selector volume ---------------------------------------------------------------

void CClientRequests::SelectorVolumeGain(const std::uint8_t* payload, std::size_t bytes) {
  // The step is a change relative to the selector's present gain, not a new gain.
  SelectorVolumeGainPayload request;
  std::memcpy(&request, payload, sizeof request);
  const std::uint16_t labelWord = request.labelId;
  const std::int16_t step = request.step;
  TraceInfo(TraceId(Client()), "[%s] DESKSET_SELECTOR_VOLUME_GAIN ... LabelId: %d, VolumeDelta: %d, length: %d",
            m_context.Name(), labelWord, step, static_cast<int>(bytes));
  CConfigurationData& config = Config();
  // Tested before the range check below. The step is ignored here, and the session reloads only if
  // there were gains to clear.
  if (labelWord == kAllSelectorGains) {
    const void* record = nullptr;
    std::size_t size = 0;
    if (config.GetSelectorVolumeGainList(Client(), record, size)) {
      config.ClearSelectorVolumeGains(Client());
      m_context.session->LoadSelectorVolumeGains();
    }
    return;
  }
  const int labelId = labelWord;
  if (!IsLabelIdInRange(labelId) || !config.GetLabelRecord(labelId) || step == 0) return;
  // These start at 0 and the results of the lookups are ignored, so a step that cannot be found
  // adds nothing to the sum.
  std::uint8_t systemStep = 0;
  std::uint8_t clientStep = 0;
  std::int16_t gain = 0;
  (void)config.GetAudioOutputLevelGainStep(systemStep);
  (void)config.GetClientAudioOutputLevelGainStep(Client(), clientStep);
  (void)config.GetSelectorVolumeGain(Client(), labelId, gain);
  // The two steps are held in unsigned bytes but carry a sign: 0xFF counts as -1. With system step
  // 0xFF, client step 1 and selector gain 2 the sum is -1 + 1 + 2 = 2.
  const int sum = static_cast<std::int8_t>(systemStep) + static_cast<std::int8_t>(clientStep) + gain;
  // Blocks only a step that leads further out: at a sum of 3 another +1 is ignored, while -1 still
  // goes through and brings the selector back.
  if ((step < 0 && sum <= -kMaxGainStepSum) || (step > 0 && sum >= kMaxGainStepSum)) return;
  // Only the selector's own gain is stored; the system and client steps serve just for the limit
  // above.
  if (config.SetSelectorVolumeGain(Client(), labelId, static_cast<std::int16_t>(gain + step)))
    m_context.session->LoadSelectorVolumeGains();
}

// --- Party lines ---------------------------------------------------------------------

bool CClientRequests::HasPartyLineAssignmentRight() const {
  // The lookup must succeed and the button must be on, so a client without such an entry does not
  // have the right.
  bool on = false;
  return Config().ClientOptions().GetButtonEnable(Client(), 0, on) && on;
}

CPartyLineMembershipSteps CClientRequests::MembershipSteps() const {
  return CPartyLineMembershipSteps(Config(), TraceId(Client()), m_context.Name());
}

void CClientRequests::PartyLineMembershipRequest(std::uint16_t partyLine) {
  // The lookups take the signed id, while the response repeats the party line as the client sent
  // it.
  const std::int16_t id = static_cast<std::int16_t>(partyLine);
  TraceInfo(TraceId(Client()), "[%s]: Processing ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST for '%s'", m_context.Name(),
            Config().GetLabelText(id, 0, true).c_str());
  (void)m_context.out.Owned(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, 0,
                            CPartyLineMembershipSteps::Response(partyLine, MembershipSteps().Members(id)));
}

void CClientRequests::PartyLineMembershipUpdate(std::uint16_t partyLine, const std::uint8_t* payload,
                                                std::size_t bytes) {
  // The payload holds the complete list the client wants, not single changes. The handler works
  // out the difference from the present membership and applies only that.
  const std::int16_t id = static_cast<std::int16_t>(partyLine);
  TraceInfo(TraceId(Client()), "[%s]: Processing ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE for '%s'", m_context.Name(),
            Config().GetLabelText(id, 0, true).c_str());
  if (!HasPartyLineAssignmentRight()) {
    TraceWarning(TraceId(Client()), "[%s]: ***WARNING*** Party-line membership update refused: no party-line "
                 "assignment right", m_context.Name());
    return;
  }
  CPartyLineMembershipSteps steps = MembershipSteps();
  std::vector<PartyLineMember> wanted;
  // Stops before a change is made if the party line is not local or the list cannot be read, so an
  // unreadable list is not taken for an empty one that removes the members.
  if (!steps.IsLocalPartyLine(id) || !steps.ReadUpdate(payload, bytes, wanted)) return;
  // Compared with the membership as it stands now, so an update never
  // undoes a change someone else made since the list was sent.
  const std::vector<PartyLineMember> current = steps.Members(id);
  // If the members are A and B and the client wants B and C, A is removed here, C is added below
  // and B is not touched. Both loops compare with the same list read beforehand, so the removals
  // do not affect which members are added.
  for (const PartyLineMember& member : current)
    if (std::find(wanted.begin(), wanted.end(), member) == wanted.end()) steps.Remove(id, member);
  for (const PartyLineMember& member : wanted)
    if (std::find(current.begin(), current.end(), member) == current.end()) steps.Add(id, member);
}

// --- Other clients -------------------------------------------------------------------

bool CClientRequests::HasAdministratorPrivileges() const {
  // The privilege is part of the panel options, so a client without that record has none.
  const tagPanelClientOptions* options = Config().ClientOptions().Panel(Client());
  return options && options->administratorPrivileges != 0;
}

void CClientRequests::Disable(const std::uint8_t* payload) {
  CConfigurationData& config = Config();
  DisableRequestPayload request;
  std::memcpy(&request, payload, sizeof request);
  int label = request.labelId;
  const std::uint16_t state = request.state;
  // Older Windows clients send a value that must first be resolved to a label id, by the same call
  // that QueueLabelList uses to turn a client index into its label.
  if (m_context.version.IsOlderThanOnPlatform(SoftwarePlatform::WindowsX86, 2, 3, 0, 26))
    label = config.ResolveLabelId(label);
  TraceInfo(TraceId(Client()), "[%s]: Processing DISABLE_REQUEST ... Label: '%s', State: %d", m_context.Name(),
            config.GetLabelText(label, 0, true).c_str(), state);
  if (!HasAdministratorPrivileges()) {
    TraceWarning(TraceId(Client()), "[%s]: ***WARNING*** DISABLE_REQUEST refused: no administrator privileges",
                 m_context.Name());
    return;
  }
  // A negative number means that the label does not belong to a client of this server, and the
  // request ends without a change.
  const int target = LocalClientNumber(config, label);
  if (target < 0) return;
  (void)config.SetLabelDisabled(label, state != 0);
  // The label's state is already stored at this point. That order matters, because the SIP client
  // woken below reads it.
  CClientSession* session = m_context.environment.sessions->Find(target);
  if (session && session->IsActive() && IsSipType(config.ClientTypeOf(target))) session->RequestDisconnect();
  if (session) session->SipClient().Wake();  // a waiting SIP client reads its label when woken
}

void CClientRequests::Disconnect(std::uint16_t labelWord) {
  CConfigurationData& config = Config();
  // Signed like the label ids in the configuration; the range check further down rejects negative
  // or unknown values before the identity is used.
  const int labelId = static_cast<std::int16_t>(labelWord);
  TraceInfo(TraceId(Client()), "[%s]: Processing DISCONNECT_REQUEST ... Label: '%s'", m_context.Name(),
            config.GetLabelText(labelId, 0, true).c_str());
  if (!IsPanelType(config.ClientTypeOf(Client()))) {
    TraceWarning(TraceId(Client()), "[%s]: ***WARNING*** DISCONNECT_REQUEST refused: only panels may disconnect",
                 m_context.Name());
    return;
  }
  LabelIdentity identity;
  if (!IsLabelIdInRange(labelId) || !config.GetLabelIdentity(labelId, identity)) return;
  const int target = LocalClientNumber(config, labelId);
  // A local label leads to a disconnect only if it is a SIP client with an active session. A label
  // that is not local is handled only if it is a client of the RTS category, through a dial
  // request.
  if (target >= 0) {
    CClientSession* session = m_context.environment.sessions->Find(target);
    if (IsSipType(config.ClientTypeOf(target)) && session && session->IsActive()) session->RequestDisconnect();
  } else if (identity.category == kSystemRts && identity.kind == kKindClient) {
    m_context.services.SendTelexDialRequest(Client(), labelId, "");
  }
}

void CClientRequests::ReleaseRemoteTalk(const std::uint8_t* payload) {
  ReleaseRemoteTalkPayload request;
  std::memcpy(&request, payload, sizeof request);
  // The broadcast value is tested first because it is not meant as a client index. Otherwise the
  // index must be valid and belong to a panel, and the request is dropped if that panel has no
  // session.
  if (request.clientIndex == kBroadcastToPanels) {
    m_context.session->BroadcastReleaseRemoteTalk();
  } else if (IsClientIndex(request.clientIndex) && Config().IsPanelClient(request.clientIndex)) {
    if (CClientSession* target = m_context.environment.sessions->Find(request.clientIndex)) {
      // The request is rebuilt field by field, so only the client, label and reason reach the
      // other panel.
      ReleaseRemoteTalkPayload forward{};
      forward.clientIndex = request.clientIndex;
      forward.labelId = request.labelId;
      forward.reason = request.reason;
      (void)target->SendToClient<MessageId::RELEASE_REMOTE_TALK_REQUEST>(0, forward);
    }
  }
  TraceInfo(TraceId(Client()), "[%s]: Processed RELEASE_REMOTE_TALK_REQUEST (Client: %d, Label: %d)",
            m_context.Name(), request.clientIndex, request.labelId);
}

void CClientRequests::DeviceStatus(const std::uint8_t* payload) {
  DeviceStatusPayload indication;
  std::memcpy(&indication, payload, sizeof indication);
  const std::uint16_t client = indication.clientIndex;
  const std::uint16_t status = indication.status;
  CClientSession& session = *m_context.session;
  // The enum needs its namespace here, since the plain name means this method. The change applies
  // to the sender's own session; the client index in the payload is only traced.
  switch (static_cast<orun::DeviceStatus>(status)) {
    case orun::DeviceStatus::RingingOn: session.BroadcastSelectorStatus(0, 1); break;
    case orun::DeviceStatus::RingingOff: session.BroadcastSelectorStatus(0, 0); break;
    case orun::DeviceStatus::CallStart: session.OnActivated(); break;
    case orun::DeviceStatus::CallEnd: session.OnDeactivated(); break;
    default: break;  // other values mean nothing here
  }
  TraceInfo(TraceId(Client()), "[%s]: Processed DEVICE_STATUS_INDICATION (Client: %d, Status: %d)", m_context.Name(),
            client, status);
}

void CClientRequests::DialSequence(const std::uint8_t* payload) {
  DialSequencePayload request;
  std::memcpy(&request, payload, sizeof request);
  // Zero-filled, so a digit string shorter than the array ends at the first zero.
  char16_t digitsWide[51] = {};
  std::memcpy(digitsWide, request.digits, sizeof request.digits);
  // Dial digits are 8-bit text on every trunk; anything else becomes '?'.
  std::string digits;
  // For example, the characters 1, 2 and é give the digits "12?", so an unusable character keeps
  // its place in the sequence.
  for (char16_t c : digitsWide) {
    if (c == 0) break;
    digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  CConfigurationData& config = Config();
  const int labelId = static_cast<std::int16_t>(request.destinationLabelId);
  TraceInfo(TraceId(Client()), "[%s]: Processing DIAL_SEQUENCE_REQUEST ... Destination: %s, Sequence: %s",
            m_context.Name(), config.GetLabelText(labelId, 0, true).c_str(), digits.c_str());
  LabelIdentity identity;
  if (!IsLabelIdInRange(labelId) || !config.GetLabelIdentity(labelId, identity)) return;
  const int target = LocalClientNumber(config, labelId);
  // A local destination must be a SIP trunk with an active session, or the digits are dropped. A
  // destination elsewhere is dialled only if it belongs to the RTS category.
  if (target >= 0) {
    CClientSession* session = m_context.environment.sessions->Find(target);
    if (session && session->IsActive() && IsSipTrunkType(config.ClientTypeOf(target))) {
      // This only reports the limit; the session is handed the whole string. The limit concerns
      // local trunks, and the path for other destinations does not test it.
      if (digits.size() > CClientSession::kDialStringChars)
        TraceWarning(TraceId(Client()), "[%s]: Dial sequence cut to %d digits", m_context.Name(),
                     static_cast<int>(CClientSession::kDialStringChars));
      session->SetDialString(digits);
    }
  } else if (identity.category == kSystemRts) {
    m_context.services.SendTelexDialRequest(Client(), labelId, digits.c_str());
  }
}

}  // namespace orun
