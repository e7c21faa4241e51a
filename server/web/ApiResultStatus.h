#pragma once
// The result codes every REST handler returns, and what each becomes on the
// wire: the HTTP status, a message text and whether the answer is plain text.
//
// Threads: pure functions.
namespace orun {

// The codes handlers return; any other code answers 500 "Status Code Undefined".
enum ApiResult : int {
  kApiUndefined = -1,
  kApiOk = 0,
  kApiNoContent = 2,
  kApiSwitchingToSecondary = 3,
  kApiSwitchingToPrimary = 4,
  kApiRestarting = 5,
  kApiLoginRejected = 6,
  kApiLoginSuspended = 7,
  kApiLoginNoPrivileges = 8,
  kApiMissingAuthentication = 9,
  kApiInvalidAuthentication = 10,
  kApiInsufficientPrivileges = 11,
  kApiGetNotSupported = 12,
  kApiPutNotSupported = 13,
  kApiPostNotSupported = 14,
  kApiDeleteNotSupported = 15,
  kApiMalformedUrl = 16,
  kApiNoSuchLabel = 17,
  kApiWrongLabelCategory = 18,
  kApiClientNotConnected = 19,
  kApiMalformedJson = 20,
  kApiJsonError = 21,  // the JSON library failed while a body was read: answered as undefined
  kApiMalformedLabelJson = 22,
  kApiStandbyNotConnected = 24,
  kApiCodecNotCreatable = 25,  // a client's AUDIO_CODEC names a codec this build cannot create
  kApiCodecRateNotCreatable = 26,  // ... or one it cannot create at the client's AUDIO_ENCODE_SAMPLE_RATE_IN_HZ
  kApiSettingRefused = 27,  // a key's value is outside what the setting may hold (the answer's MESSAGE names it)
  kApiSelectorNameExists = 28,  // another label carries the body's talk/listen or listen-only name
};

struct ApiResultStatus {
  int httpStatus = 500;
  bool plainText = false;
  const char* message = "";  // empty: no message
};

ApiResultStatus GetResultStatus(int result);

}  // namespace orun
