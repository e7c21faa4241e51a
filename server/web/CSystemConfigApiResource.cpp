/*
 * Serves the system settings as JSON and stores changed ones. GET copies the settings out under
 * the read lock and renames one key before answering. PUT parses the body, then, under one edit
 * lock, merges it into a copy of the options, checks the result and stores only what differs from
 * before. The options and the master credentials are compared and stored separately, but share one
 * scheduled save.
 */
#include "server/web/CSystemConfigApiResource.h"

#include <cpprest/json.h>

#include <cstring>

#include "common/log/Trace.h"
#include "common/records/RecordFields.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CConfigurationJsonSink.h"
#include "server/config/CCredentialsEditor.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/config/CSystemSectionsWriter.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/ServerPorts.h"
#include "server/web/SystemSettingsBody.h"

namespace orun {
namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceWebServer);
constexpr char kMasterNameKey[] = "OVERSEER_LOGIN_NAME";

// A client would reconnect at once to an address or port the server does
// not serve until its next start.
bool MovesTheServer(const tagSystemOptions& before, const tagSystemOptions& after) {
  return before.primaryServerAddress != after.primaryServerAddress ||
         before.primaryServerDataPort != after.primaryServerDataPort ||
         before.primaryServerAudioPort != after.primaryServerAudioPort;
}

// Stores the master credentials the body named; true when one changed.
bool StoreMasterCredentials(CConfigurationData& config, const SystemSettingsEdit& edit) {
  // Without the default credentials record there is nothing to compare with, so nothing is stored
  // and the result is false.
  const tagClientCredentials* master = config.Credentials().Get(kDefaultRecord);
  if (master == nullptr) return false;
  CCredentialsEditor editor(config);
  bool changed = false;
  // A name left out of the body is an empty optional and stays as it is. One equal to the stored
  // name is not stored either, so repeating a PUT reports no change.
  if (edit.masterName && *edit.masterName != WideFieldToUtf8(master->loginName)) {
    editor.SetMasterLoginName(*edit.masterName);
    changed = true;
  }
  if (edit.masterPassword && *edit.masterPassword != WideFieldToUtf8(master->loginPassword)) {
    editor.SetMasterLoginPassword(*edit.masterPassword);
    changed = true;
  }
  return changed;
}

}  // namespace

// The method is ignored: reading the settings takes the master level just as changing them does.
std::int8_t CSystemConfigApiResource::GetRequiredAccessLevel(int) const { return kAccessMaster; }

int CSystemConfigApiResource::HandleGetRequest(const ApiRequest& request, ApiResponse& response) {
  if (!request.pathInfo.empty()) return kApiMalformedUrl;
  const CConfigurationData* config = Configuration();
  if (config == nullptr) return kApiUndefined;
  web::json::value settings;
  {
    // The lock covers only the copy into settings; renaming the key and serializing work on that
    // copy and hold up no editor.
    const CConfigurationReadLock store(*config);
    CConfigurationJsonSink sink(settings);
    CSystemSectionsWriter(*config).WriteSystemSettingsKeys(sink);
  }
  // The file's name of the master login is the console's OVERSEER_LOGIN_NAME
  // here, in the same first place.
  web::json::value answer = web::json::value::object(true);
  for (const auto& [key, value] : settings.as_object()) {
    answer[key == cfgkey::kAdministratorLoginName ? kMasterNameKey : key] = value;
  }
  response.body += answer.serialize();
  return kApiOk;
}

int CSystemConfigApiResource::HandlePutRequest(const ApiRequest& request, ApiResponse& response) {
  CConfigurationData* config = Configuration();
  if (config == nullptr) return kApiUndefined;
  std::error_code error;
  // Parsing happens before the lock is taken, and bad syntax is reported through error. The catch
  // below is for JSON exceptions thrown later, while the parsed values are used.
  const web::json::value body = web::json::value::parse(std::string(request.body), error);
  if (error) return kApiMalformedJson;
  try {
    const CConfigurationEditLock store(*config);
    SystemSettingsEdit edit;
    // A copy, not a reference: it is still compared with the edit after the stored record has
    // changed. As the edit starts from it too, settings missing from the body keep their values.
    const tagSystemOptions before = config->System().Options();
    edit.options = before;
    std::string reason;
    if (!ReadSystemSettingsBody(body, edit, reason)) {
      TraceWarning(kTrace, "CSystemConfigApiResource::HandlePutRequest(): refused, %s", reason.c_str());
      response.message = std::string(GetResultStatus(kApiMalformedJson).message) + ": " + reason;
      return kApiMalformedJson;
    }
    // The check sees the merged options, so a body that changes one port is also tested against
    // the stored ports it does not name.
    if (std::string clash = PortCollisionRefusal(edit.options); !clash.empty()) {
      TraceWarning(kTrace, "CSystemConfigApiResource::HandlePutRequest(): refused, %s", clash.c_str());
      response.message = std::string(GetResultStatus(kApiMalformedJson).message) + ": " + clash;
      return kApiMalformedJson;
    }
    bool changed = false;
    if (std::memcmp(&before, &edit.options, sizeof before) != 0) {
      // The flag holds for the whole edit: when the address or a port moves, other options changed
      // by the same body are stored with false as well.
      CSystemRecordEditor(*config).StoreSystemOptions(edit.options, !MovesTheServer(before, edit.options));
      if (before.primaryServerAddress != edit.options.primaryServerAddress)
        config->SetPrimaryServerIpAddress(edit.options.primaryServerAddress);  // renews the address text
      changed = true;
    }
    // The credentials are not part of the options compared above, so a body that changes only the
    // password gets its notification and save from here.
    if (StoreMasterCredentials(*config, edit)) {
      config->NotifyChange(ChangeItem::MasterCredentials, -1);
      changed = true;
    }
    if (changed) config->ScheduleSave(kSaveDelayEditMs);
  } catch (const web::json::json_exception& exception) {
    TraceError(kTrace, "CSystemConfigApiResource::HandlePutRequest(): %s", exception.what());
    return kApiJsonError;
  }
  return kApiNoContent;
}

}  // namespace orun
