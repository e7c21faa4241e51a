/*
 * Turns label requests into reads and edits of the configuration store. GET walks the store, or
 * the ids of the path, under the read lock and writes one JSON object per label. PUT and POST
 * parse the body, pass it through the checks of the anonymous namespace and then write through the
 * editors and the label body reader. They hold the edit lock from the first check against the
 * store to the last write, so the state that was judged is the state that is changed. DELETE needs
 * the read lock only to find the label and its name.
 */
#include "server/web/CLabelsApiResource.h"

#include <cpprest/json.h>

#include <cstring>

#include "common/log/ActivityLog.h"
#include "common/log/LogEscape.h"
#include "common/log/Trace.h"
#include "common/records/RecordFields.h"
#include "server/session/LabelDeletion.h"
#include "server/sip/ProcessSipService.h"
#include "server/config/CClientRecordEditor.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CCredentialsEditor.h"
#include "server/config/CLabelJsonView.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/CodecSetting.h"
#include "server/config/LabelBodyForms.h"
#include "server/config/LabelBodyLists.h"
#include "server/config/LocalClients.h"
#include "server/config/MasterRights.h"
#include "server/config/SettingRanges.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/SessionEnvironment.h"
#include "server/web/LabelRequestFields.h"
#include "server/web/StatusArrayText.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceWebServer);
constexpr char kNoAdministrator[] = "n/a";  // the REST interface has no administrator name to show

// The body as a JSON object; false when it is no JSON or no object.
bool ParseBodyObject(std::string_view text, web::json::value& body) {
  std::error_code error;
  body = web::json::value::parse(std::string(text), error);
  return !error && body.is_object();
}

// A client without a record reads as having an empty name, so TouchesMasterRights counts a
// non-empty name given for it as new.
std::string StoredLoginName(const CConfigurationData& config, int client) {
  const tagClientCredentials* record = config.Credentials().Get(client);
  return record ? WideFieldToUtf8(record->loginName) : std::string();
}

// Whether the body would need master rights (MasterRights.h), or change the
// credentials of a client holding them (labelId -1: a new client).
bool TouchesMasterRights(const CConfigurationData& config, int labelId, int client, const web::json::value& body,
                         const LabelCredentialFields& credentials) {
  // The body is applied to a copy and the copy compared with the stored record, so the rights are
  // judged before anything is written. For a new client the copy starts zeroed and stored stays
  // null.
  const tagLabelInfo* stored = labelId >= 0 ? config.GetLabelRecord(labelId) : nullptr;
  tagLabelInfo after = stored != nullptr ? *stored : tagLabelInfo{};
  ApplyBodyAccessMembers(body, after);
  if (ChangesMasterRights(stored, after)) return true;
  // From here on the body leaves master rights as they are, and credentials matter only for a
  // client that holds such rights. They are compared by value: a standard administrator may send
  // back the login name the client already has, but not another one.
  if (stored == nullptr || !GivesMasterRights(stored->overseerPrivileges)) return false;
  const tagClientCredentials* record = config.Credentials().Get(client);
  const bool newName = credentials.loginName && *credentials.loginName != StoredLoginName(config, client);
  const bool newPassword = credentials.loginPassword && record != nullptr &&
                           *credentials.loginPassword != WideFieldToUtf8(record->loginPassword);
  return newName || newPassword;
}

// A login name names one client: false when another client holds it.
bool IsLoginNameFree(const CConfigurationData& config, const LabelCredentialFields& credentials, int ownLabel) {
  int holder = kNoLabel;
  // The order of the terms matters: the search fills holder before it is compared. When label 12
  // sends its own name again, holder is 12 and the name is free; the same name sent for label 15
  // is refused. A new label passes kNoLabel, so whoever holds the name blocks it.
  return !credentials.loginName || !FindClientByLoginName(config, *credentials.loginName, holder) ||
         holder == ownLabel;
}

void LogRefusal(const std::string& labelName, const std::string& refusal) {
  LogActivity("[%s]: System Configuration change refused ... '%s': %s", kNoAdministrator,
              EscapeForLog(labelName).c_str(), EscapeForLog(refusal).c_str());
}

// The answer's MESSAGE is the refusal itself, which names the key.
int RefuseChange(int result, const std::string& refusal, const std::string& labelName, ApiResponse& response) {
  LogRefusal(labelName, refusal);
  response.message = refusal;
  return result;
}

// kApiOk, or why the body's client settings cannot be stored: a value
// outside its setting's range (SettingRanges.h), an AUDIO_CODEC that cannot
// be created (alone, or at the AUDIO_ENCODE_SAMPLE_RATE_IN_HZ the client
// would have with the body over `held`). The request is refused before
// anything is stored, the answer's MESSAGE and the activity log say why.
int CheckBodyAudio(const web::json::value& body, const tagAudioSettings& held, const std::string& labelName,
                   ApiResponse& response) {
  if (std::string refusal = BodyRangeRefusal(body); !refusal.empty())
    return RefuseChange(kApiSettingRefused, refusal, labelName, response);
  // The result code follows the stage that refuses. A codec that fails by itself keeps
  // kApiCodecNotCreatable; one that passes alone but fails together with the held settings gets
  // kApiCodecRateNotCreatable. The second test runs only when the first found nothing, so the more
  // basic reason is the one answered.
  int result = kApiCodecNotCreatable;
  std::string refusal = BodyCodecRefusal(body);
  if (refusal.empty()) {
    result = kApiCodecRateNotCreatable;
    refusal = BodyAudioRefusal(body, held);
  }
  if (refusal.empty()) return kApiOk;
  LogRefusal(labelName, refusal);
  return result;  // its own MESSAGE names AUDIO_CODEC (and the rate)
}

// The body's talk/listen or listen-only name key when another local label
// already carries that name (a name the label keeps is not judged); empty
// when the names are free. ownLabel -1: a new label.
std::string TakenSelectorNameKey(const CConfigurationData& config, const web::json::value& body, int ownLabel) {
  constexpr std::size_t kSelectorNameChars = 20;
  for (const auto& [key, mode] : {std::pair{cfgkey::kSelectorName, 1},
                                  std::pair{cfgkey::kSelectorNameListenOnly, kLabelTextListenOnly}}) {
    std::string text;
    const web::json::value* member = JsonMember(body, key);
    if (member == nullptr || !BodyText(*member, text)) continue;
    // Names are judged as cut to 20 units: a text of 25 units is compared by its first 20, so two
    // names that differ only after that count as the same.
    const std::string name(CutToUnits(text, kSelectorNameChars));
    // Skipping an unchanged name before the search lets a client send a whole label back without
    // being refused for a name it already had. The test on ownLabel comes first because a new
    // label has no stored text to read.
    if (ownLabel >= 0 && name == config.GetLabelText(ownLabel, mode, false)) continue;
    if (IsSelectorNameTaken(config, name, ownLabel)) return key;
  }
  return {};
}

int CheckSelectorNames(const CConfigurationData& config, const web::json::value& body, int ownLabel,
                       const std::string& labelName) {
  const std::string key = TakenSelectorNameKey(config, body, ownLabel);
  if (key.empty()) return kApiOk;
  LogRefusal(labelName, key + " names another label");
  return kApiSelectorNameExists;  // answered in the console's own words
}

// A party line's or fixed group's "MEMBERS" naming a client that does not
// exist is refused whole: applied, it would drop every member silently.
int CheckMembers(const CConfigurationData& config, const web::json::value& body, std::uint8_t kind,
                 const std::string& labelName, ApiResponse& response) {
  const web::json::value* list =
      kind == kKindPartyLine || kind == kKindFixedGroup ? JsonMember(body, kMembersKey) : nullptr;
  if (list == nullptr) return kApiOk;
  const std::string refusal = UnknownMemberRefusal(config, *list);
  return refusal.empty() ? kApiOk : RefuseChange(kApiSettingRefused, refusal, labelName, response);
}

// Stores the credentials the body gave and marks them for the consoles, the
// client and the partner when they changed.
void StoreCredentials(CConfigurationData& config, int client, const LabelCredentialFields& credentials) {
  const tagClientCredentials* record = config.Credentials().Get(client);
  if (record == nullptr) return;
  // record keeps pointing at the stored entry while before is a copy of its bytes, so the
  // comparison below sees what the editor really stored. The setters' own results are dropped for
  // that reason. A body that repeats the held name and password therefore marks nothing and
  // schedules no save.
  const tagClientCredentials before = *record;
  CCredentialsEditor editor(config);
  if (credentials.loginName) (void)editor.SetClientLoginName(client, *credentials.loginName);
  if (credentials.loginPassword) (void)editor.SetClientLoginPassword(client, *credentials.loginPassword);
  if (std::memcmp(&before, record, sizeof before) == 0) return;
  config.MarkClientChange(ClientFlag::Credentials, ChangeItem::ClientCredentials, client);
  config.ScheduleSave(kSaveDelayEditMs);
}

// A new client's records, empty or from the defaults, all marked.
void GiveNewClientRecords(CConfigurationData& config, int client, std::uint8_t clientType) {
  // The audio settings come from the default record, the same one POST checks the body's codec
  // against. Each of the three records has its own mark; one that is filled here without a mark
  // would not be announced as changed.
  CClientRecordEditor records(config);
  (void)records.InitSelectorAssignments(client, false);
  (void)config.AudioSettings().Copy(client, kDefaultRecord);
  (void)records.InitClientOptions(client, clientType);
  config.MarkClientChange(ClientFlag::Selectors, ChangeItem::SelectorAssignments, client);
  config.MarkClientChange(ClientFlag::Options, ChangeItem::ClientOptions, client);
  config.MarkClientChange(ClientFlag::Audio, ChangeItem::AudioSettings, client);
}

}  // namespace

std::int8_t CLabelsApiResource::GetRequiredAccessLevel(int method) const {
  return method == kApiDelete ? kAccessMaster : kAccessStandard;
}

// The choice follows the resource, not the label: through the resource for all labels (255) the
// answer is None, even when the label being edited is a party line.
LabelBodyMembers CLabelsApiResource::MembersOfCategory() const {
  switch (GetLabelCategory()) {
    case kKindPartyLine: return LabelBodyMembers::PartyLine;
    case kKindFixedGroup: return LabelBodyMembers::FixedGroup;
    default: return LabelBodyMembers::None;
  }
}

// Checks the token once more, at master level, because GetRequiredAccessLevel already lets
// standard administrators into PUT and POST. The result does not refuse the request by itself; it
// only decides whether TouchesMasterRights is asked.
bool CLabelsApiResource::IsMasterRequest(const ApiRequest& request) const {
  return Tokens().Check(AccessTokenOfHeader(request.authorization), kAccessMaster) == TokenCheck::Allowed;
}

// Without a session environment the reader gets an empty sound folder. It works directly on the
// store, so PUT and POST create and use it inside their edit lock.
CLabelBodyReader CLabelsApiResource::BodyReader() const {
  const SessionEnvironment* sessions = Server().sessions;
  return CLabelBodyReader(*Configuration(), sessions != nullptr ? sessions->soundFolder : std::string());
}

int CLabelsApiResource::WriteLabelList(std::string& body) const {
  const CConfigurationData& config = *Configuration();
  const CConfigurationReadLock store(config);
  const CLabelJsonView view(config);
  const std::uint8_t category = GetLabelCategory();
  const bool all = category == kAllLabelCategories;
  CStatusArrayText array(body);
  // Opened before the first label is found, so a store without a matching label answers an empty
  // array and not an empty body.
  array.Open();
  int written = 0;
  std::int16_t label = kNoLabel;
  // label is both the cursor and the result of GetNextLabel, which starts from kNoLabel and ends
  // the walk by giving it back. Only objects really written count towards the limit: a label the
  // view declines is passed over without using up one of the 500 places.
  while (written < kMaxListedLabels &&
         config.GetNextLabel(label, kSystemLocal, 0, all ? int{kKindClient} : int{category}, all) != kNoLabel) {
    web::json::value object;
    if (!view.Write(label, object, false)) continue;
    array.Add(object);
    ++written;
  }
  array.Close();
  return kApiOk;
}

int CLabelsApiResource::WriteListedLabels(std::string_view pathInfo, std::string& body) const {
  const CConfigurationData& config = *Configuration();
  const CConfigurationReadLock store(config);
  const CLabelJsonView view(config);
  const std::uint8_t category = GetLabelCategory();
  CStatusArrayText array(body);
  // Keeps the reason of the last id that failed, and is answered only when no object was added.
  // With ids 5 and 9, where 5 does not exist and 9 does, the answer is an array holding 9 and
  // kApiOk. The starting value covers a path that yields no id at all.
  int noted = kApiNoSuchLabel;
  ForEachListedId(pathInfo, [&](int label) {
    LabelIdentity identity;
    web::json::value object;
    if (label < 0 || !config.GetLabelIdentity(label, identity)) {
      noted = kApiNoSuchLabel;
    } else if (category != kAllLabelCategories && identity.kind != category) {
      noted = kApiWrongLabelCategory;
    } else if (view.Write(label, object, true)) {
      array.Add(object);
    }
  });
  if (!array.IsOpen()) return noted;
  array.Close();
  return kApiOk;
}

int CLabelsApiResource::HandleGetRequest(const ApiRequest& request, ApiResponse& response) {
  if (Configuration() == nullptr) return kApiUndefined;
  return request.pathInfo.empty() ? WriteLabelList(response.body) : WriteListedLabels(request.pathInfo, response.body);
}

int CLabelsApiResource::HandlePutRequest(const ApiRequest& request, ApiResponse& response) {
  CConfigurationData* config = Configuration();
  if (config == nullptr) return kApiUndefined;
  if (request.pathInfo.empty()) return kApiMalformedUrl;
  const bool master = IsMasterRequest(request);
  // Held until the handler returns and taken before the store's edit lock; POST uses the same
  // order, which must stay the same in both to rule out a deadlock. The edit lock ends with the
  // inner block, so name, labelId and identity are declared outside it for the log lines that
  // follow.
  const auto serialised = LockChanges();
  std::string name;
  int labelId = kNoLabel;
  LabelIdentity identity;
  {
    const CConfigurationEditLock store(*config);
    labelId = ParseLabelId(request.pathInfo);
    if (labelId < 0 || !config->GetLabelIdentity(labelId, identity)) return kApiNoSuchLabel;
    web::json::value body;
    if (!ParseBodyObject(request.body, body)) return kApiMalformedJson;
    std::string category;
    // The category is optional, and one that is no text is ignored. When given it must name the
    // kind the label already has, so a PUT cannot turn a party line into a client.
    if (const web::json::value* member = JsonMember(body, cfgkey::kLabelCategory);
        member != nullptr && BodyText(*member, category) && LabelKindOfWord(category) != identity.kind)
      return kApiMalformedLabelJson;
    const std::string labelName = config->GetLabelText(labelId, 0, true);
    if (const int names = CheckSelectorNames(*config, body, labelId, labelName); names != kApiOk)
      return names;
    if (const int members = CheckMembers(*config, body, identity.kind, labelName, response); members != kApiOk)
      return members;
    // A client's type never changes here: LABEL_TYPE is not read.
    const int client = LocalClientNumber(*config, labelId);
    if (client >= 0) {
      // The body is judged over the settings this client holds now. A body that gives only a codec
      // is thus tested at the sample rate the client already uses.
      const int audio = CheckBodyAudio(body, *config->AudioSettings().Get(client), labelName, response);
      if (audio != kApiOk) return audio;
    }
    LabelCredentialFields credentials;
    if (client >= 0) {
      // A member the body leaves out stays unset and passes each of the following checks, so a PUT
      // without credentials keeps the stored ones.
      if (!ReadCredentialFields(body, credentials) || !IsLoginNameFree(*config, credentials, labelId))
        return kApiMalformedLabelJson;
      // A client without a login name could never log in again.
      if (credentials.loginName && credentials.loginName->empty())
        return RefuseChange(kApiSettingRefused, std::string(cfgkey::kLoginName) + " may not be empty", labelName,
                            response);
      // Must come before StoreCredentials: the check compares the body with the stored name and
      // password, and once these are overwritten it would find no difference. It also precedes the
      // body reader, which writes the access members.
      if (!master && TouchesMasterRights(*config, labelId, client, body, credentials))
        return kApiInsufficientPrivileges;
      StoreCredentials(*config, client, credentials);
    }
    CLabelBodyReader reader = BodyReader();
    // Only a JSON error ends the request; other results of the reader let it go on.
    if (reader.ReadLabelBody(labelId, identity.number, body, MembersOfCategory()) == LabelBodyResult::JsonError)
      return kApiMalformedJson;
    // Decided by the label itself and not by the resource, so a local fixed group has its members
    // read through the resource for all labels too.
    const bool localGroup = identity.category == kSystemLocal && identity.systemIndex == 0 &&
                            identity.kind == kKindFixedGroup;
    if (localGroup && reader.ReadFixedGroupMembers(labelId, body, true) == LabelBodyResult::JsonError)
      return kApiMalformedJson;
    // Read again after the edits, so the log shows a renamed label under its new name, while the
    // refusals above use labelName, the name before the change.
    name = EscapeForLog(config->GetLabelText(labelId, 0, true));  // a name an administrator typed
  }
  LogActivity("[%s]: System Configuration changed ... '%s' updated", kNoAdministrator, name.c_str());
  TraceDetail(kTrace, "CLabelsApiResource::HandlePutRequest(): LabelId %d, Category: %d, Name: %s", labelId,
              identity.kind, name.c_str());
  return kApiNoContent;
}

int CLabelsApiResource::HandlePostRequest(const ApiRequest& request, ApiResponse& response) {
  CConfigurationData* config = Configuration();
  if (config == nullptr || !request.pathInfo.empty()) return kApiUndefined;
  web::json::value body;
  if (!ParseBodyObject(request.body, body)) return kApiMalformedJson;
  LabelPostFields fields;
  // Needs nothing but the body, so a malformed request is turned away before it waits for a lock.
  if (const int check = ReadLabelPostFields(body, fields); check != kApiOk) return check;
  const bool isClient = fields.kind == kKindClient;
  const bool master = IsMasterRequest(request);
  const auto serialised = LockChanges();
  std::string name;
  int labelId = kNoLabel;
  {
    const CConfigurationEditLock store(*config);
    if (const int names = CheckSelectorNames(*config, body, kNoLabel, fields.selectorName); names != kApiOk)
      return names;
    if (const int members = CheckMembers(*config, body, fields.kind, fields.selectorName, response); members != kApiOk)
      return members;
    if (isClient && !IsLoginNameFree(*config, fields.credentials, kNoLabel)) return kApiMalformedLabelJson;
    // With no stored record only the rights the body itself asks for can matter; the client number
    // -1 is never looked up.
    if (isClient && !master && TouchesMasterRights(*config, kNoLabel, -1, body, fields.credentials))
      return kApiInsufficientPrivileges;
    // A new client starts from the default audio settings.
    const int audio =
        isClient ? CheckBodyAudio(body, config->AudioSettings().Default(), fields.selectorName, response) : kApiOk;
    if (audio != kApiOk) return audio;
    // Nothing refuses the request after this point.
    labelId = config->CreateLocalLabel(fields.kind);
    LabelIdentity identity;
    if (labelId < 0 || !config->GetLabelIdentity(labelId, identity)) return kApiUndefined;
    // labelId names the label, number the client, group or party line record behind it. The calls
    // below take one or the other, and mixing them up would edit somebody else's record.
    const int number = identity.number;
    if (isClient) (void)config->SetClientType(labelId, fields.clientType);
    (void)config->SetSelectorNames(labelId, kSelectorNameMain, fields.selectorName);
    if (fields.description) (void)config->SetDescription(labelId, *fields.description);
    if (fields.listenOnlyName) (void)config->SetSelectorNames(labelId, kSelectorNameListenOnly, *fields.listenOnlyName);
    CLabelBodyReader reader = BodyReader();
    if (fields.kind == kKindFixedGroup) {
      // An all-zero member set wipes whatever the record of this number held, before the body's
      // own list is read into it.
      const std::uint8_t none[kMaxClients / 8] = {};
      (void)CSystemRecordEditor(*config).SetFixedGroupMembers(number, none, sizeof none);
      (void)reader.ReadFixedGroupMembers(labelId, body, false);
    } else if (fields.kind == kKindPartyLine) {
      (void)reader.ReadLabelBody(labelId, number, body, MembersOfCategory());
    } else if (isClient) {
      // The order is fixed: GiveNewClientRecords fills selectors, options and audio with starting
      // values, so the body has to be read after it or its settings would be overwritten.
      StoreCredentials(*config, number, fields.credentials);
      GiveNewClientRecords(*config, number, fields.clientType);
      // A body that stopped on an error still leaves a client that can connect.
      (void)reader.ReadLabelBody(labelId, number, body, MembersOfCategory());
      CClientSessionTable* sessions = Server().sessions != nullptr ? Server().sessions->sessions : nullptr;
      // There may be no session table, or no session for this number. One that exists gets its
      // audio buffers now unless it has them; a failed allocation does not fail the request, since
      // the label already exists.
      CClientSession* session = sessions != nullptr ? sessions->Find(number) : nullptr;
      if (session != nullptr && !session->Audio().BuffersAllocated()) (void)session->AllocateAudioBuffers();
    }
    // Creation itself reports nothing: the consoles learn of the label here.
    config->OnLabelChanged(static_cast<std::int16_t>(labelId));
    // The answer is read back from the store, still under the edit lock, so it carries the new
    // label's id and the values as they were stored, not as they were sent.
    web::json::value object;
    (void)CLabelJsonView(*config).Write(labelId, object, true);
    response.body += object.serialize();
    name = EscapeForLog(config->GetLabelText(labelId, 0, true));  // a name an administrator typed
  }
  LogActivity("[%s]: System Configuration changed ... '%s' added", kNoAdministrator, name.c_str());
  TraceDetail(kTrace, "CLabelsApiResource::HandlePostRequest(): LabelId %d, Category: %d, Name: %s", labelId,
              fields.kind, name.c_str());
  return kApiOk;
}

int CLabelsApiResource::HandleDeleteRequest(const ApiRequest& request, ApiResponse&) {
  CConfigurationData* config = Configuration();
  if (config == nullptr || request.pathInfo.empty()) return kApiUndefined;
  // Held during the whole deletion, including the wait for the client to end, so other changing
  // requests queue up behind it.
  const auto serialised = LockChanges();
  int labelId = kNoLabel;
  LabelIdentity identity;
  std::string name;
  {
    // Identity and name are copied out now, because the log lines run when the label no longer
    // exists.
    const CConfigurationReadLock store(*config);
    labelId = ParseLabelId(request.pathInfo);
    if (labelId < 0 || !config->GetLabelIdentity(labelId, identity)) return kApiUndefined;
    name = EscapeForLog(config->GetLabelText(labelId, 0, true));  // a name an administrator typed
  }
  // Takes the store's lock itself, and waits for the label's client to end
  // (this thread serves no link), so the answer comes once the label is gone.
  CClientSessionTable* sessions = Server().sessions != nullptr ? Server().sessions->sessions : nullptr;
  // The store is unlocked between the lookup and this call, so the call's own result decides: on
  // false the answer is kApiUndefined and no deletion is logged.
  if (!DeleteLabelAndClient({*config, sessions, SipService(), kTrace, true}, labelId)) return kApiUndefined;
  LogActivity("[%s]: System Configuration changed ... '%s' deleted", kNoAdministrator, name.c_str());
  TraceDetail(kTrace, "CLabelsApiResource::HandleDeleteRequest(): LabelId %d, Category: %d, Name: %s", labelId,
              identity.kind, name.c_str());
  return kApiNoContent;
}

}  // namespace orun
