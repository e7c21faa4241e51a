#pragma once
// The registrar's users and domains, in memory. A user is stored once per
// domain under the key "user@domain", with realm = domain and the password
// kept only as its digest hash (MD5 of "user:realm:password", in hex).
//
// Threads: the SIP loop reads (authentication, domain checks); the SIP
// connection thread, SIP client threads and administration threads write.
// Every method takes m_mutex.
#include <mutex>
#include <optional>
#include <map>
#include <string>
#include <vector>

namespace orun {

struct SipUserInfo {
  std::string user;
  std::string domain;
  std::string realm;
  std::string passwordHash;  // hex MD5 of "user:realm:password"
  std::string fullName;
  std::string email;
  // The address-of-record user these credentials register and call as,
  // when it is another name than user (a login "desk7|auth7").
  std::string recordUser;
};

class CSipUserStore {
 public:
  void addDomain(const std::string& domain);
  std::vector<std::string> Domains() const;
  bool IsDomain(const std::string& host) const;

  void addUser(const std::string& user, const std::string& domain, const std::string& realm,
               const std::string& password, const std::string& fullName, const std::string& email,
               const std::string& recordUser = "");
  // Rewrites the record of key with a new password (hashed) and full name.
  void updateUser(const std::string& key, const std::string& user, const std::string& domain,
                  const std::string& realm, const std::string& password, const std::string& fullName,
                  const std::string& email);
  void eraseUser(const std::string& key);
  // Whether the credentials of authenticated (a user of domain) may act for
  // the address of record recordUser@domain: the one it was added for, else
  // its own.
  bool ActsFor(const std::string& authenticated, const std::string& domain, const std::string& recordUser) const;
  std::optional<SipUserInfo> getUserInfo(const std::string& key) const;
  // Keys in byte order; empty past the last.
  std::string getFirstKey() const;
  std::string getNextKey(const std::string& key) const;
  // Removes every user and domain.
  void Clear();

  static std::string DigestHash(const std::string& user, const std::string& realm, const std::string& password);

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_domains;
  std::map<std::string, SipUserInfo> m_users;
};

}  // namespace orun
