#include "services/system/user_name_hash.h"

#include <atomic>
#include <cstring>

#include "core/hash/sha1.h"
#include "core/text/wide_string.h"
#include "services/system/user_info.h"

namespace orvelline {
namespace {

// 0 until the first call has finished. Threads that race on the first call each work out the
// same value.
std::atomic<uint32_t> g_userNameHash{0};

uint32_t ComputeUserNameHash() {
  cWCStr name(1024);
  DWORD size = static_cast<DWORD>(name.Capacity());
  if (!GetCurrentUserName(NameDnsDomain, name.Data(), &size) || size == 0) {
    return kNoUserNameHash;
  }
  uint8_t digest[kSha1DigestBytes];
  if (Sha1Buffer(name.Text(), static_cast<int32_t>(size * sizeof(wchar_t)), digest) != 0) {
    return kNoUserNameHash;
  }
  uint32_t hash = 0;
  for (int i = 3; i >= 0; --i) hash = (hash << 8) | digest[i];
  return hash;
}

}  // namespace

uint32_t GetUserNameHash() {
  const uint32_t cached = g_userNameHash.load(std::memory_order_relaxed);
  if (cached != 0) return cached;
  const uint32_t hash = ComputeUserNameHash();
  g_userNameHash.store(hash, std::memory_order_relaxed);
  return hash;
}

}  // namespace orvelline
