/*
 * Maps a handler's result code to the HTTP status, the plain-text flag and the general message, in
 * one switch without state. CBaseApiResource::handleRequest calls it once per request, after
 * access check and handler are done, and builds the rest of the answer from the three fields.
 */
#include "server/web/ApiResultStatus.h"

namespace orun {

ApiResultStatus GetResultStatus(int result) {
  switch (result) {
    // The empty message makes handleRequest add no MESSAGE object, so the body the handler wrote
    // stays the whole answer.
    case kApiOk: return {200, false, ""};
    // The one plain-text entry; with its empty message nothing is added to the body, as a 204
    // answer carries none.
    case kApiNoContent: return {204, true, ""};
    // A success with a message: its JSON object is appended to the body, so a handler returning
    // this code should leave the body empty.
    case kApiSwitchingToSecondary: return {200, false, "Switching from Primary to Secondary"};
    case kApiSwitchingToPrimary: return {200, false, "Switching from Secondary to Primary"};
    case kApiRestarting: return {200, false, "Restarting"};
    case kApiLoginRejected: return {401, false, "Login rejected due to invalid Login Name and/or Password."};
    case kApiLoginSuspended: return {401, false, "Login rejected due to suspension of login privileges."};
    case kApiLoginNoPrivileges: return {401, false, "Login rejected due to no administrative priveleges."};
    case kApiMissingAuthentication: return {401, false, "Request rejected due to missing authentication."};
    case kApiInvalidAuthentication: return {401, false, "Request rejected due to invalid authentication."};
    case kApiInsufficientPrivileges:
      return {403, false, "Request rejected due to insufficent administrative priveleges."};
    case kApiGetNotSupported:
    case kApiPutNotSupported:
    case kApiPostNotSupported:
    case kApiDeleteNotSupported: return {404, false, "The requested HTTP method is not supported for this API."};
    case kApiMalformedUrl:
      return {400, false, "The requested URL does not conform to the requirements for this API."};
    case kApiNoSuchLabel: return {404, false, "The requested LABEL ID does not exist!"};
    case kApiWrongLabelCategory: return {422, false, "The requested LABEL ID does not match the expected category!"};
    case kApiClientNotConnected: return {422, false, "The specified Orun Client is not connected!"};
    case kApiMalformedJson: return {422, false, "Malformed or missing JSON Field"};
    case kApiMalformedLabelJson:
      return {422, false, "Malformed or missing JSON Field (LABEL_CATEGORY/LABEL_TYPE/LOGIN_NAME/LOGIN_PASSWORD)"};
    case kApiStandbyNotConnected: return {403, false, "Standby Server is not connected"};
    case kApiCodecNotCreatable: return {422, false, "The requested AUDIO_CODEC cannot be created by this system!"};
    case kApiCodecRateNotCreatable:
      return {422, false,
              "The requested AUDIO_CODEC cannot be created at this AUDIO_ENCODE_SAMPLE_RATE_IN_HZ by this system!"};
    case kApiSettingRefused: return {422, false, "A JSON Field holds a value its setting does not take"};
    case kApiSelectorNameExists: return {422, false, "Selector Talk/Listen Name already exists"};
    // Takes kApiUndefined (-1), kApiJsonError (21) and every number without a case, such as 23. A
    // new code needs its own case here before a handler returns it.
    default: return {500, false, "Status Code Undefined"};
  }
}

}  // namespace orun
