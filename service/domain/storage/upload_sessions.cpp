/*
 * Records upload sessions and later turns them into uploads. create_upload_session builds an
 * exact-size policy, has the object store presign it and stores a session row under the new object
 * key. claim_upload finds that row for the same purpose, owner and scope, checks that the stored
 * object has the declared size and stamps used_at, so a key is claimed at most once. uploads_since
 * counts rows for rate limits.
 */
#include "domain/storage/upload_sessions.hpp"

#include "domain/common/clock.hpp"
#include "domain/common/crypto.hpp"

namespace quorvel::domain::storage {

using nlohmann::json;

json create_upload_session(store::Session& session, const ObjectStore& objects, const UploadRequest& request,
                           std::chrono::system_clock::time_point now) {
  PostPolicy policy;
  // A purpose of "attachment" gives keys like "attachments/<uuid>"; nothing from the file name
  // enters the key.
  policy.key = request.purpose + "s/" + new_uuid();
  policy.content_type = request.content_type;
  // Minimum equal to maximum: the store accepts only the declared size.
  policy.min_size = request.size;
  policy.max_size = request.size;
  policy.expires = now + kUploadFormLifetime;
  auto form = objects.presign_post(policy);
  session
      .statement(
          "INSERT INTO upload_sessions (object_key, purpose, owner_id, scope_id, file_name, content_type, size_bytes, "
          "created_at, expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .bind(1, policy.key)
      .bind(2, request.purpose)
      .bind(3, request.owner_id)
      .bind(4, request.scope_id)
      .bind(5, request.file_name)
      .bind(6, request.content_type)
      .bind(7, static_cast<std::int64_t>(request.size))
      .bind(8, iso8601(now))
      .bind(9, iso8601(policy.expires))
      .run();
  // The store takes the fields in any order, as long as they come before the file.
  json fields = json::object();
  for (const auto& [name, value] : form.fields) fields[name] = value;
  return {
      {"uploadUrl", form.url},
      {"fields", fields},
      {"objectKey", policy.key},
      {"publicUrl", objects.object_url(policy.key)},
      {"expiresAt", iso8601(policy.expires)},
  };
}

std::optional<ClaimedUpload> claim_upload(store::Session& session, const ObjectStore& objects, const std::string& purpose,
                                          const std::string& owner_id, const std::string& scope_id,
                                          const std::string& object_key, const std::string& now) {
  ClaimedUpload claimed;
  {
    // The SELECT lives in this block so its statement goes out of scope before the store is read
    // and the UPDATE runs.
    auto st = session.statement(
        "SELECT file_name, content_type, size_bytes FROM upload_sessions "
        "WHERE object_key = ?1 AND purpose = ?2 AND owner_id = ?3 AND scope_id = ?4 AND used_at IS NULL");
    st.bind(1, object_key).bind(2, purpose).bind(3, owner_id).bind(4, scope_id);
    // No unused row for this key, purpose, owner and scope: the key is foreign, unknown or already
    // claimed.
    if (!st.step()) return std::nullopt;
    claimed.object_key = object_key;
    claimed.file_name = st.text(0);
    claimed.content_type = st.text(1);
    claimed.size = static_cast<std::uint64_t>(st.integer(2));
  }
  auto stored = objects.size_of(object_key);
  // A missing object or one of another size leaves the session unused, so it can still be claimed
  // once the right object is stored.
  if (!stored || *stored != claimed.size) return std::nullopt;
  session.statement("UPDATE upload_sessions SET used_at = ?2 WHERE object_key = ?1").bind(1, object_key).bind(2, now).run();
  return claimed;
}

int uploads_since(store::Session& session, const std::string& owner_id, const std::string& since) {
  // Counts every session created since `since`, claimed or not; created_at is iso8601 text, so >=
  // compares as text.
  auto st = session.statement("SELECT COUNT(*) FROM upload_sessions WHERE owner_id = ?1 AND created_at >= ?2");
  st.bind(1, owner_id).bind(2, since);
  st.step();
  return static_cast<int>(st.integer(0));
}

}  // namespace quorvel::domain::storage
