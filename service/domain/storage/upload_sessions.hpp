#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/storage/object_store.hpp"
#include "store/database.hpp"

namespace quorvel::domain::storage {

// How long a presigned form may be posted after it was handed out.
inline constexpr std::chrono::minutes kUploadFormLifetime{15};

// One upload a user asked for. Callers check the name, type and size by their own rules
// first; this records the session and signs the form. `purpose` names the kind of upload
// ("attachment", later "avatar", "icon", "background", "emoji") and `scope_id` what it is for
// (the channel, the server, the user).
struct UploadRequest {
  std::string purpose;
  std::string owner_id;
  std::string scope_id;
  std::string file_name;
  std::string content_type;
  std::uint64_t size = 0;
};

// Stores the session and answers the UploadSession record: `uploadUrl`, `fields` (an object;
// the store takes them in any order before the file), `objectKey`, `publicUrl`, `expiresAt`. The object key is
// made here: `<purpose>s/<uuid>`, never from the file name. The form allows exactly the declared
// size, so what arrives is what was asked for.
nlohmann::json create_upload_session(store::Session& session, const ObjectStore& objects, const UploadRequest& request,
                                     std::chrono::system_clock::time_point now);

struct ClaimedUpload {
  std::string object_key;
  std::string file_name;
  std::string content_type;
  std::uint64_t size = 0;
};

// Marks the session of `object_key` used and gives it back, when it exists for that owner,
// purpose and scope, is not yet used and its object is in the store with the declared size.
// Nothing otherwise (a foreign, unknown, reused or never uploaded key). Throws
// StorageUnavailable when the store cannot be read. Run it inside the transaction that records
// what the upload becomes.
std::optional<ClaimedUpload> claim_upload(store::Session& session, const ObjectStore& objects, const std::string& purpose,
                                          const std::string& owner_id, const std::string& scope_id,
                                          const std::string& object_key, const std::string& now);

// Sessions the owner was handed since `since` (for rate limits).
int uploads_since(store::Session& session, const std::string& owner_id, const std::string& since);

}  // namespace quorvel::domain::storage
