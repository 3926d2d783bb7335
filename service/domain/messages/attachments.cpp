/*
 * Handles message attachments in three stages: a member opens an upload session for a file in a
 * channel, the file goes to object storage, and the member then names the stored object keys when
 * sending a message. attach_uploads claims each upload and records it as a message_attachments
 * row. attachments_json reads those rows back in send order for message JSON, and access_url hands
 * out a short-lived presigned link to one attachment. Every path that needs the object store goes
 * through object_store, so a missing store surfaces as a 503 ApiError. create_session checks the
 * body before it opens a database session.
 */
#include "domain/messages/attachments.hpp"

#include <algorithm>
#include <chrono>

#include "contract/limits.hpp"
#include "domain/common/crypto.hpp"
#include "domain/common/json_values.hpp"
#include "domain/common/validation.hpp"
#include "domain/messages/messages.hpp"
#include "domain/storage/image_size.hpp"
#include "domain/storage/upload_sessions.hpp"
#include "http/api_error.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Enough of a file to reach a JPEG's frame header behind its metadata blocks.
constexpr std::size_t kImageHeadBytes = 512 * 1024;
// Counted in bytes, not characters, so a name made of multibyte UTF-8 characters reaches the limit
// sooner.
constexpr std::size_t kMaxFileNameBytes = 255;
// How long a presigned read link from access_url stays usable; the reply's expiresAt states the
// same instant.
constexpr std::chrono::minutes kAccessLinkLifetime{5};
// Upload sessions one user may open per minute.
constexpr int kUploadsPerMinute = 30;

[[noreturn]] void upload_invalid() {
  throw ApiError(400, "messages.attachment_upload_invalid", "The attachment upload session is invalid.");
}

[[noreturn]] void storage_unavailable() {
  throw ApiError(503, "messages.attachment_storage_unavailable", "The attachment storage service is unavailable.");
}

// Shared by create_session and attachment_choices; a missing field reaches here as a null json and
// is refused like a non-string. The name is trimmed before the checks, so "  a.txt " is stored as
// "a.txt". Bytes of 0x80 and above pass the control check below because valid_utf8 has already
// vetted them.
std::string attachment_file_name(const json& value) {
  auto invalid = [] { throw ApiError(400, "messages.attachment_file_name_invalid", "The file name is invalid."); };
  if (!value.is_string()) invalid();
  auto name = trim(value.get<std::string>());
  if (name.empty() || name.size() > kMaxFileNameBytes || !valid_utf8(name)) invalid();
  for (unsigned char c : name) {
    // Refuses C0 control characters, tab and newline included, and DEL.
    if (c < 0x20 || c == 0x7f) invalid();
  }
  return name;
}

// Both routes and attach_uploads call this, so a deployment with an empty storage member answers
// 503 instead of dereferencing it.
storage::ObjectStore& object_store(Services& s) {
  if (!s.storage) storage_unavailable();
  return *s.storage;
}

Reply create_session(Services& s, RequestContext& ctx) {
  auto& objects = object_store(s);
  const auto& body = ctx.body();
  // A body that is not an object, or that lacks fileName, passes a null json, so the name check
  // reports it as invalid.
  auto file_name = attachment_file_name(body.is_object() && body.contains("fileName") ? body["fileName"] : json());
  // Lower-cased so that the media-type check and the stored type do not depend on case; an absent
  // or blank type becomes the generic binary type.
  auto content_type = ascii_lower(trim(ctx.optional_string("contentType").value_or("")));
  if (content_type.empty()) content_type = "application/octet-stream";
  if (!storage::valid_content_type(content_type)) {
    throw ApiError(400, "messages.request_invalid", "The content type is not a valid media type.", {{"field", "contentType"}});
  }
  const auto* size = body.is_object() && body.contains("size") ? &body["size"] : nullptr;
  // Refuses absent, fractional, string and non-positive sizes: 0 and -5 both fail here, and 1 is
  // the smallest size accepted.
  if (!size || !size->is_number_integer() || size->get<std::int64_t>() < 1) {
    throw ApiError(400, "messages.request_invalid", "The file size must be a whole number of bytes, at least 1.", {{"field", "size"}});
  }
  // Read as unsigned only after the check above has shown it is positive.
  if (size->get<std::uint64_t>() > contract::kAttachmentMaxBytes) {
    throw ApiError(400, "messages.attachment_limit_exceeded", "The attachment limit has been exceeded.",
                   {{"maxBytes", contract::kAttachmentMaxBytes}});
  }
  auto now = s.clock();
  json answer;
  {
    // The permission, block and rate checks share the transaction with the session insert, so a
    // refusal leaves nothing recorded.
    auto session = s.db.session();
    store::Transaction tx(session);
    auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
    access.require(Permission::SendMessages);
    access.require_not_blocked(iso8601(now));
    // The count is keyed by user and time only. With 30 sessions already opened in the past
    // minute, the next request is refused with 429.
    if (storage::uploads_since(session, ctx.user_id(), iso8601(now - std::chrono::minutes(1))) >= kUploadsPerMinute) {
      throw ApiError(429, "messages.attachment_rate_limited", "You are uploading files too quickly. Try again shortly.");
    }
    storage::UploadRequest request;
    request.purpose = kAttachmentUpload;
    request.owner_id = ctx.user_id();
    request.scope_id = access.channel.id;
    request.file_name = file_name;
    request.content_type = content_type;
    request.size = size->get<std::uint64_t>();
    // The storage layer builds the reply body from the request; it is committed only when no
    // earlier check threw.
    answer = storage::create_upload_session(session, objects, request, now);
    tx.commit();
  }
  return Reply(answer, 201);
}

// Resolves one attachment to a presigned GET link. The attachment must belong to the named
// message, and that message must be in this channel and not deleted. An unknown attachment gets
// the same 404 as a missing message, so a caller cannot tell the two cases apart.
Reply access_url(Services& s, RequestContext& ctx) {
  auto& objects = object_store(s);
  storage::GetGrant grant;
  {
    auto session = s.db.session();
    auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
    access.require(Permission::ReadMessageHistory);
    auto message = find_message(session, access.channel.id, ctx.param("messageId"));
    if (!message || message->deleted) throw ApiError(404, "messages.message_not_found", "Message not found.");
    auto st = session.statement(
        "SELECT object_key, file_name, content_type, is_image FROM message_attachments WHERE id = ?1 AND message_id = ?2");
    st.bind(1, ctx.param("attachmentId")).bind(2, message->id);
    if (!st.step()) throw ApiError(404, "messages.message_not_found", "Message not found.");
    grant.key = st.text(0);
    grant.file_name = st.text(1);
    grant.content_type = st.text(2);
    // Only rows flagged as images get inline_view set; other files carry just their stored name
    // and type.
    grant.inline_view = st.integer(3) != 0;
  }
  // The session scope has already closed here, so no database handle is held while the store signs
  // the link.
  auto expires = s.clock() + kAccessLinkLifetime;
  grant.expires = expires;
  return Reply(json{{"url", objects.presign_get(grant)}, {"expiresAt", iso8601(expires)}});
}

}  // namespace

// Rows come in position order, which attach_uploads numbered from 0. width and height appear only
// when both columns are set, and attach_uploads sets them only for files it recognised as
// pictures.
json attachments_json(store::Session& session, const std::string& message_id) {
  auto st = session.statement(
      "SELECT id, file_name, content_type, size_bytes, is_image, width, height, url FROM message_attachments "
      "WHERE message_id = ?1 ORDER BY position");
  st.bind(1, message_id);
  auto list = json::array();
  while (st.step()) {
    json item = {
        {"id", st.text(0)},
        {"fileName", st.text(1)},
        {"contentType", st.text(2)},
        {"sizeBytes", st.integer(3)},
        {"isImage", st.integer(4) != 0},
        {"url", st.text(7)},
    };
    if (!st.is_null(5) && !st.is_null(6)) {
      item["width"] = st.integer(5);
      item["height"] = st.integer(6);
    }
    list.push_back(std::move(item));
  }
  return list;
}

// The count is checked before any entry is read, so a list over the limit is refused as a whole.
// Duplicate keys are found by a linear scan of the earlier choices, which is at most the
// per-message limit long.
std::vector<AttachmentChoice> attachment_choices(const RequestContext& ctx) {
  const auto& list = ctx.optional_array("attachments");
  if (list.size() > contract::kAttachmentsPerMessage) {
    throw ApiError(400, "messages.attachment_limit_exceeded", "The attachment limit has been exceeded.",
                   {{"maxAttachments", contract::kAttachmentsPerMessage}});
  }
  std::vector<AttachmentChoice> choices;
  for (const auto& entry : list) {
    // Each entry needs a non-empty string objectKey; anything else is reported as an invalid
    // upload session, not as a field error.
    if (!entry.is_object() || !entry.contains("objectKey") || !entry["objectKey"].is_string() ||
        entry["objectKey"].get<std::string>().empty()) {
      upload_invalid();
    }
    AttachmentChoice choice;
    choice.object_key = entry["objectKey"].get<std::string>();
    // fileName is required on each entry. The name given here is the one stored with the
    // attachment, not the one given when the session was opened.
    choice.file_name = attachment_file_name(entry.contains("fileName") ? entry["fileName"] : json());
    bool repeated = std::any_of(choices.begin(), choices.end(),
                                [&](const AttachmentChoice& c) { return c.object_key == choice.object_key; });
    if (repeated) throw ApiError(400, "messages.attachment_duplicate", "The same file cannot be attached more than once.");
    choices.push_back(std::move(choice));
  }
  return choices;
}

// Called by send_message after the message row exists and before its JSON is built, inside the
// same transaction. Choices are claimed in list order, and the first key that cannot be claimed
// throws before the send's transaction commits.
void attach_uploads(Services& s, store::Session& session, const std::string& message_id, const std::string& channel_id,
                    const std::string& sender_id, const std::vector<AttachmentChoice>& choices, const std::string& now) {
  // Returning before object_store is called means text-only messages still send when no store is
  // configured.
  if (choices.empty()) return;
  auto& objects = object_store(s);
  // Positions count from 0 in list order; attachments_json sorts by them.
  int position = 0;
  for (const auto& choice : choices) {
    std::optional<storage::ClaimedUpload> claimed;
    std::optional<storage::ImageInfo> image;
    try {
      claimed = storage::claim_upload(session, objects, kAttachmentUpload, sender_id, channel_id, choice.object_key, now);
      // Only the first kImageHeadBytes are read, which is enough for read_image_info to find the
      // dimensions without fetching the whole file. An empty result means the bytes were not
      // recognised as a picture.
      if (claimed) image = storage::read_image_info(objects.read_prefix(claimed->object_key, kImageHeadBytes));
    } catch (const storage::StorageUnavailable&) {
      storage_unavailable();
    }
    if (!claimed) upload_invalid();
    auto insert = session.statement(
        "INSERT INTO message_attachments (id, message_id, position, object_key, file_name, content_type, size_bytes, "
        "is_image, width, height, url) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    // Non-pictures get NULL width and height, which attachments_json reads as "omit both".
    if (image) {
      insert.bind(9, image->width).bind(10, image->height);
    } else {
      insert.bind(9, std::nullopt).bind(10, std::nullopt);
    }
    // The size comes from the claimed upload, not from the request, and the URL comes from the
    // store's object_url for the claimed key.
    insert.bind(1, new_uuid())
        .bind(2, message_id)
        .bind(3, position++)
        .bind(4, claimed->object_key)
        .bind(5, choice.file_name)
        // A picture is served as what its bytes are, whatever was declared for it.
        .bind(6, image ? image->content_type : claimed->content_type)
        .bind(7, static_cast<std::int64_t>(claimed->size))
        .bind(8, image.has_value())
        .bind(11, objects.object_url(claimed->object_key))
        .run();
  }
}

// Both routes capture services by reference, so it must outlive the router.
void add_attachment_routes(http::Router& router, Services& services) {
  router.add("POST", "/channels/{channelId}/messages/attachments/upload-session",
             [&services](RequestContext& ctx) { return create_session(services, ctx); });
  router.add("GET", "/channels/{channelId}/messages/{messageId}/attachments/{attachmentId}/access-url",
             [&services](RequestContext& ctx) { return access_url(services, ctx); });
}

}  // namespace quorvel::domain
