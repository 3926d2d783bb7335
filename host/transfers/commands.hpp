#pragma once
// The attachment transfer commands. The dispatcher runs each on a command worker and passes
// a TransferDeps: its blocking pool (the save dialog and the file write run there), the
// desktop's save dialog, and the HTTP settings (HttpClientSettings::from_build()).
// Arguments are decoded first (a bridge::ArgumentError before anything runs); afterwards a
// failure is a bridge::CommandError carrying one of the fixed texts below.
#include "bridge/blocking_pool.hpp"
#include "bridge/command.hpp"
#include "platform/save_dialog.hpp"
#include "transfers/http_client.hpp"

namespace quorvel::transfers {

struct TransferDeps {
  bridge::BlockingPool& blocking;
  platform::SaveDialog& save_dialog;
  HttpClientSettings http;
};

namespace text {
inline constexpr const char* invalid_file_link = "Geçersiz dosya bağlantısı.";
inline constexpr const char* download_web_only = "Yalnızca http veya https dosyaları indirilebilir.";
inline constexpr const char* dialog_failed = "Kaydetme penceresi açılamadı.";
inline constexpr const char* client_failed = "Yükleme istemcisi hazırlanamadı.";
inline constexpr const char* download_failed = "Dosya indirilemedi.";
inline constexpr const char* read_failed = "Dosya verisi okunamadı.";
inline constexpr const char* write_failed = "Dosya diske yazılamadı.";

inline constexpr const char* invalid_upload_link = "Geçersiz yükleme bağlantısı.";
inline constexpr const char* upload_web_only = "Yalnızca http veya https yükleme bağlantıları desteklenir.";
inline constexpr const char* bad_content_type = "Dosya türü yükleme isteğine eklenemedi.";
inline constexpr const char* storage_unreachable = "Dosya depolama servisine güvenli bağlantı kurulamadı.";
inline constexpr const char* too_large = "Dosya boyutu izin verilen sınırı aşıyor.";
inline constexpr const char* storage_not_ready = "Dosya depolama alanı hazır değil.";
// "Dosya yüklenemedi ({status})." with the status in decimal.
std::string upload_failed(long status);
}  // namespace text

// Arguments `url`, `fileName`. Answers the saved file's path, or null when the user cancelled
// the save dialog (nothing is downloaded then).
bridge::Json download_attachment_to_path(const bridge::Invocation& call, TransferDeps& deps);

// Arguments `url`, `fields`, `fileName`, `fileBytes`. Posts the file to a presigned storage
// form; answers null.
bridge::Json upload_presigned_post(const bridge::Invocation& call, TransferDeps& deps);

}  // namespace quorvel::transfers
