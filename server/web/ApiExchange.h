#pragma once
// One REST request and its answer as the resources see them, free of the
// HTTP library: the listener fills an ApiRequest from the wire and sends
// the ApiResponse back.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orun {

// Method index of the resources' operations.
enum ApiMethod : int { kApiGet = 0, kApiPut = 1, kApiPost = 2, kApiDelete = 3, kApiOptions = 4 };

struct ApiRequest {
  std::string_view method;
  std::string_view path;      // the whole URL path, decoded
  std::string_view pathInfo;  // what follows the resource's own path
  std::string_view body;
  std::string_view clientAddress;
  std::string_view authorization;   // the "Authorization" header
  std::string_view requestHeaders;  // the "Access-Control-Request-Headers" header
};

struct ApiResponse {
  int status = 500;
  std::string contentType;
  std::string body;  // handlers append what they answer
  // A refusal's own MESSAGE (naming the key it refuses), in place of the
  // result's general text; only with a result that has a JSON message.
  std::string message;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The method index of an exact, case-sensitive method name; -1 for any other.
int ApiMethodIndex(std::string_view method);

}  // namespace orun
