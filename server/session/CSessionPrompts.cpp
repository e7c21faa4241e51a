/*
 * Plays a session's sounds through sources that the mixer reads from a shared list. A start takes
 * the source off the list, loads and addresses it while it is unlisted, and lists it again.
 * m_playerMutex covers a whole start or stop, and the mixer's control mutex is taken inside it,
 * only for the short list steps. Play and Stop expect m_playerMutex to be held, whereas
 * PlaySystemSound takes it itself.
 */
#include "server/session/CSessionPrompts.h"

#include "common/records/ClientOptionsRecord.h"
#include "common/records/SelectorBlock.h"
#include "platform/Text.h"
#include "server/channel/CPreRecordedAudioSourceList.h"
#include "server/config/CConfigurationData.h"
#include "server/config/SystemSounds.h"
#include "server/session/BitSetWalk.h"
#include "server/session/CSessionTables.h"
#include "server/session/ControlMutexes.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

// Digits 0 to 11 give sounds 14 to 25. Digit 12 would already be kDialToneSoundId, hence the limit
// in PlayDtmfTone.
constexpr int kDtmfFirstSoundId = 14;
constexpr int kLastDtmfDigit = 11;
// Level steps 0 to 5 give sounds 2 to 7.
constexpr int kBatteryLevelFirstSoundId = 2;
constexpr int kBatteryLevels = 6;  // 5 % .. 30 %
constexpr int kConnectSoundId = 28;
constexpr int kDisconnectSoundId = 29;
constexpr int kReorderSoundId = 30;
constexpr int kDialToneSoundId = 26;
constexpr int kRingbackSoundId = 27;
constexpr int kFirstListeningClientType = 10;  // panels and Portlinks
constexpr int kLastListeningClientType = 99;
constexpr std::uint8_t kDischarging = 1;
constexpr std::uint8_t kCharging = 2;

}  // namespace

CSessionPrompts::CSessionPrompts(int clientIndex, const SessionEnvironment& environment)
    : m_clientIndex(clientIndex), m_environment(environment) {}

CSessionPrompts::~CSessionPrompts() {
  CPreRecordedAudioSourceList* list = m_environment.prompts;
  if (!list) return;
  const CControlMutex::CLock lock = MixerControlMutex().AcquireControl();
  // Without the mutex the mixer may still read a source; removing it anyway
  // is the lesser harm than leaving a dangling pointer in the list.
  for (CPreRecordedAudioSource& source : m_sources) (void)list->Remove(&source);
}

// After true the mixer no longer finds the source in the list, so the caller may change it without
// the control mutex. A source that was not listed also gives true. After false it may still be in
// use, and callers leave it as it is.
bool CSessionPrompts::Unlist(CPreRecordedAudioSource& source) {
  CPreRecordedAudioSourceList* list = m_environment.prompts;
  if (!list) return false;
  const CControlMutex::CLock lock = MixerControlMutex().AcquireControl();
  if (!lock.IsAcquired()) return false;
  (void)list->Remove(&source);
  return true;
}

// The caller holds m_playerMutex. With addSelf false, the caller has already chosen the
// destinations.
bool CSessionPrompts::Play(Player player, std::string_view fileName, std::uint32_t repeatMs, bool addSelf) {
  CPreRecordedAudioSource& source = At(player);
  CPreRecordedAudioSourceList* list = m_environment.prompts;
  // This also catches a null list, so the Add at the end has a list to work on. A sound still
  // playing from this source is cut off here, and stays off if the load fails.
  if (!Unlist(source)) return false;
  // The file is loaded between the two holds of the control mutex, so the mixer does not wait for
  // it.
  if (!source.Load(fileName, m_environment.soundFolder, m_environment.systemRateHz)) return false;
  if (addSelf) source.AssignDestination(m_clientIndex);
  const CControlMutex::CLock lock = MixerControlMutex().AcquireControl();
  if (!lock.IsAcquired()) return false;
  source.SetRepeatPeriod(repeatMs);
  return list->Add(&source);
}

bool CSessionPrompts::PlaySystemSound(Player player, int soundId, std::uint32_t repeatMs) {
  // Besides meaning "no sound", an id of 0 or less must not reach the cast below, where -1 would
  // become 4294967295.
  if (soundId <= 0) return false;
  const std::string fileName = GetSystemSoundFileName(static_cast<std::uint32_t>(soundId));
  if (fileName.empty()) return false;
  // std::mutex cannot be locked twice by one thread, so callers must not hold m_playerMutex
  // already.
  const std::lock_guard<std::mutex> guard(m_playerMutex);
  return Play(player, fileName, repeatMs);
}

// The caller holds m_playerMutex. Unlisting comes first because the mixer could still be reading
// what Unload gives up; if it fails, the source stays loaded and listed.
void CSessionPrompts::Stop(Player player) {
  CPreRecordedAudioSource& source = At(player);
  if (!Unlist(source)) return;
  source.AssignDestination(-1);
  source.Unload();
}

// Returns an empty string when there is no configuration or the client has no SIP options; the
// callers then play nothing.
std::string CSessionPrompts::SipFileName(bool ringTone) const {
  const CConfigurationData* configuration = m_environment.configuration;
  const tagSipClientOptions* options = configuration ? configuration->ClientOptions().Sip(m_clientIndex) : nullptr;
  if (!options) return {};
  return WideFieldToUtf8(ringTone ? options->ringToneFileName : options->answerSoundFileName);
}

void CSessionPrompts::AddRingToneListeners(CPreRecordedAudioSource& source, int labelId) {
  const CConfigurationData* configuration = m_environment.configuration;
  CSessionTables* tables = m_environment.tables;
  if (!configuration || !tables || !IsLabelIdInRange(labelId)) return;
  // The listen rows are indexed from the first label id: label kFirstLabelId + 5 is tested as bit
  // 5.
  const int labelIndex = labelId - kFirstLabelId;
  ForEachSetBit(tables->OnlineClients(), [&](int client) {
    const int type = configuration->ClientTypeOf(client);
    if (type < kFirstListeningClientType || type > kLastListeningClientType) return;
    if (!tables->ListenStates().TestLabel(client, labelIndex)) return;
    const tagPanelClientOptions* options = configuration->ClientOptions().Panel(client);
    // Only an explicit disable flag excludes a client; one without panel options still gets the
    // tone.
    if (options && (options->flags2 & kRingToneDisable)) return;
    source.AssignDestination(client);
  });
}

void CSessionPrompts::PlayRingToneToListeners(bool on, int labelId) {
  const std::lock_guard<std::mutex> guard(m_playerMutex);
  if (!on) {
    Stop(kRingTone);
    return;
  }
  const std::string fileName = SipFileName(true);
  if (fileName.empty()) return;
  CPreRecordedAudioSource& source = At(kRingTone);
  // The source must be off the list before its destinations change. Play unlists it once more,
  // which does no harm.
  if (!Unlist(source)) return;
  // The listeners are determined once per start. A client that begins to listen to the label later
  // is not added until the tone is started again.
  AddRingToneListeners(source, labelId);
  // With nobody to hear it, the source stays unlisted and no file is loaded.
  if (!source.HasDestinations()) return;
  (void)Play(kRingTone, fileName, kRingToneRepeatMs, false);
}

void CSessionPrompts::PlayAnswerSound() {
  const std::lock_guard<std::mutex> guard(m_playerMutex);
  const std::string fileName = SipFileName(false);
  if (!fileName.empty()) (void)Play(kAnswer, fileName, 0);
}

void CSessionPrompts::PlayReorderTone() { (void)PlaySystemSound(kReorder, kReorderSoundId); }

void CSessionPrompts::PlayDialTone(bool on) {
  if (on) {
    (void)PlaySystemSound(kDialTone, kDialToneSoundId, kDialToneRepeatMs);
    return;
  }
  // Stop relies on the caller's lock, while the branch above leaves the locking to
  // PlaySystemSound.
  const std::lock_guard<std::mutex> guard(m_playerMutex);
  Stop(kDialTone);
}

void CSessionPrompts::PlayRingbackTone(bool on) {
  if (on) {
    (void)PlaySystemSound(kRingback, kRingbackSoundId, kRingbackRepeatMs);
    return;
  }
  const std::lock_guard<std::mutex> guard(m_playerMutex);
  Stop(kRingback);
}

void CSessionPrompts::PlayDtmfTone(int digit) {
  if (digit < 0 || digit > kLastDtmfDigit) return;
  {
    // The block ends this lock before PlaySystemSound takes the same mutex; a guard over the whole
    // method would lock it twice.
    const std::lock_guard<std::mutex> guard(m_playerMutex);
    CPreRecordedAudioSource& source = At(kDtmf);
    if (source.IsDestination(m_clientIndex)) {
      if (!Unlist(source)) return;
      source.AssignDestination(-1);
    }
  }
  (void)PlaySystemSound(kDtmf, kDtmfFirstSoundId + digit);
}

void CSessionPrompts::AddPartyLineListeners(CPreRecordedAudioSource& source) {
  const CConfigurationData* configuration = m_environment.configuration;
  CSessionTables* tables = m_environment.tables;
  if (!configuration || !tables) return;
  const tagSelectorAssignments* block = configuration->SelectorAssignments().Get(m_clientIndex);
  if (!block || SelectorCountOf(*block) == 0) return;
  // Only the client's first selector decides which party line hears the sound.
  const int labelId = GetSelectorLabelId(*block, 0);
  LabelIdentity identity;
  if (!IsLabelIdInRange(labelId) || !configuration->GetLabelIdentity(labelId, identity)) return;
  // A party line of another system has no row of ours.
  if (identity.kind != kKindPartyLine || identity.category != kSystemLocal || identity.systemIndex != 0) return;
  // Keeps the row computed below within the party-line rows.
  if (identity.number < 0 || identity.number >= kMaxPartyLines) return;
  const CBitSet* row = tables->Listeners().Row(kPartyLineRowBase + identity.number);
  if (!row) return;
  ForEachSetBit(*row, [&](int client) {
    // The client itself is left out here, because PlayConnectSound decides whether it hears the
    // sound.
    if (client != m_clientIndex) source.AssignDestination(client);
  });
}

void CSessionPrompts::PlayConnectSound(bool connect) {
  const std::lock_guard<std::mutex> guard(m_playerMutex);
  CPreRecordedAudioSource& source = At(kConnect);
  if (!Unlist(source)) return;
  // A connecting client hears its own sound; at a disconnect only the others on the party line are
  // addressed.
  if (connect) source.AssignDestination(m_clientIndex);
  AddPartyLineListeners(source);
  (void)Play(kConnect, GetSystemSoundFileName(connect ? kConnectSoundId : kDisconnectSoundId), 0, false);
}

void CSessionPrompts::PlayBatteryLevelSound(int level) {
  if (level < 0 || level >= kBatteryLevels) return;
  (void)PlaySystemSound(kBatteryLevel, kBatteryLevelFirstSoundId + level);
}

void CSessionPrompts::PlayLowBatteryAlert(int soundId) { (void)PlaySystemSound(kLowBatteryAlert, soundId); }

void CSessionPrompts::PlaySelectorSound(int soundId) { (void)PlaySystemSound(kSelectorSounds, soundId); }

bool CSessionPrompts::PlaysBatteryMessage(int level) const {
  // Accepts 5, 10, 15, 20, 25 and 30 only. A level that drops from 21 straight to 19 therefore
  // announces nothing.
  if (level <= 0 || level > 5 * kBatteryLevels || level % 5 != 0) return false;
  const CConfigurationData* configuration = m_environment.configuration;
  if (!configuration) return false;
  const tagPanelClientOptions* options = configuration->ClientOptions().Panel(m_clientIndex);
  if (!options || !(options->flags7 & kPlayBatteryStatusMessages)) return false;
  // Each step has its own bit in the system's mask: 15 % gives 15 / 5 - 1 = 2 and tests the value
  // 4. The client's flag and the system's bit must both be set.
  const int bit = level / 5 - 1;
  return (configuration->System().Options().batteryMessages & (1u << bit)) != 0;
}

// Announces a level once on the way down. Discharging reports of 21, 20 and 20 store 21, play step
// 20 / 5 - 1 = 3 and ignore the repeat. While the last level is unknown, a report only sets the
// starting point.
void CSessionPrompts::ReportBattery(std::uint8_t level, std::uint8_t state) {
  if (state == kCharging) {
    // Charging moves the remembered level up silently, so the steps are announced again at the
    // next discharge.
    m_batteryLevel.store(level, std::memory_order_relaxed);
    return;
  }
  if (state != kDischarging) return;
  const std::uint8_t last = m_batteryLevel.load(std::memory_order_relaxed);
  if (last != kUnknownBatteryLevel) {
    // An equal or higher level is not stored either, so a reading that wavers between 20 and 21
    // does not repeat the message.
    if (level >= last) return;
    if (PlaysBatteryMessage(level)) PlayBatteryLevelSound(level / 5 - 1);
  }
  m_batteryLevel.store(level, std::memory_order_relaxed);
}

}  // namespace orun
