#pragma once
// The geo-mapping key (33017): opens the geo-mapping page, logged in as the
// operator. Until one is given the key does nothing.
//
// Threads: the user-interface thread only.

namespace orun {

class IGeoMappingKey {
 public:
  virtual ~IGeoMappingKey() = default;
  virtual void Activate() {}
};

}  // namespace orun
