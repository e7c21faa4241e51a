#pragma once
// Fills a JSON object from the calls of the configuration's section writers:
// the web interface's view of the system settings and of single labels,
// built by the same writers as SystemConfiguration.txt so both views keep
// one vocabulary (the member names are the file's keys).
//
// Members keep the order they are written in. Values are typed (numbers,
// "ON"/"OFF" switches, texts without the file's quotes); repeated keys
// become arrays ("SELECTORS", "SELECTOR_VOLUME_GAIN", the listen lists,
// "MEMBERS"). Keys only the file holds and every password are left out, so
// a body read by GET and sent back by PUT never carries a password.
//
// Threads: the sink owns nothing it shares; it runs on the web server's
// thread while the application thread may be writing the file.
#include <string_view>

#include <cpprest/json.h>

#include "server/config/IConfigurationSink.h"

namespace orun {

class CConfigurationJsonSink final : public IConfigurationSink {
 public:
  // object becomes an empty object that keeps the order of its members.
  explicit CConfigurationJsonSink(web::json::value& object);

  void BeginSection(ConfigText) override {}
  void EndSection() override {}
  void Key(std::string_view key, const ConfigValue& value, KeyUse use = KeyUse::Both) override;
  void Selector(std::string_view key, const SelectorLineView& line) override;
  void PartyLineMember(std::int16_t labelId, ConfigText reference) override;
  bool ShowsPartyLineMembers() const override { return true; }

 private:
  // The array member named name, made on its first element.
  web::json::value& Array(const char* name);
  void Set(std::string_view key, web::json::value value);

  web::json::value& m_object;
};

// The JSON value of a text of the sink (UTF-8 or UTF-16).
web::json::value JsonText(const ConfigText& text);

}  // namespace orun
