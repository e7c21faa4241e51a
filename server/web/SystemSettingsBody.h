#pragma once
// The body of a PUT of the system settings, read whole onto copies before
// anything is stored: the system options record and the master
// credentials. Keys are matched exactly and taken in one fixed order (an
// interface address is compared with the primary address the body may have
// set before it); a key whose value has another JSON type than its form
// (a string for addresses, flags, colours and texts, an integer for
// numbers) is skipped, unknown keys are ignored.
//
// A value of the right type that the record cannot hold refuses the whole
// body: an address that is no IPv4 address, a mix rate the mixer does not
// run, a gain step outside 0-3, a number beyond its field, a failback time
// outside 0-23:0-59, a colour without a hexadecimal number, a text longer
// than its field or with characters an 8-bit field cannot hold, master
// credentials over 20 characters.
//
// Threads: pure; the caller holds the store's lock while it stores the copies.
#include <optional>
#include <string>

#include <cpprest/json.h>

#include "common/records/SystemRecords.h"

namespace orun {

struct SystemSettingsEdit {
  tagSystemOptions options{};            // starts as the stored record
  std::optional<std::string> masterName;      // UTF-8; empty clears it
  std::optional<std::string> masterPassword;  // UTF-8; empty clears it
};

// Applies the body's keys to `edit`. False, with the refused key and why in
// `reason`, when a value cannot be held; `edit` is then not to be stored.
// May throw web::json::json_exception (the caller answers it).
bool ReadSystemSettingsBody(const web::json::value& body, SystemSettingsEdit& edit, std::string& reason);

}  // namespace orun
