#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "domain/services.hpp"
#include "http/router.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// The purpose under which attachment uploads are recorded (their scope is the channel).
inline constexpr const char* kAttachmentUpload = "attachment";

// The MessageAttachment records of one message in the order they were sent: `id`, `fileName`,
// `contentType`, `sizeBytes`, `isImage`, `url`, and `width`/`height` for pictures.
nlohmann::json attachments_json(store::Session& session, const std::string& message_id);

// One entry of a sent message's `attachments`.
struct AttachmentChoice {
  std::string object_key;
  std::string file_name;
};

// Reads and checks the `attachments` list of a send: at most the contract's number, each an
// object with a non-empty `objectKey` and a valid `fileName`, no key twice.
std::vector<AttachmentChoice> attachment_choices(const http::RequestContext& ctx);

// Claims the sender's uploads for this channel and records them on the message; a key that is
// not the sender's own unused upload in this channel is refused (400
// `messages.attachment_upload_invalid`) and nothing is kept. Pictures get their size read from
// the stored file.
void attach_uploads(Services& s, store::Session& session, const std::string& message_id, const std::string& channel_id,
                    const std::string& sender_id, const std::vector<AttachmentChoice>& choices, const std::string& now);

// POST /channels/{channelId}/messages/attachments/upload-session and the access links of
// attachments.
void add_attachment_routes(http::Router& router, Services& services);

}  // namespace quorvel::domain
