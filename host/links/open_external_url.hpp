#pragma once
// open_external_url: the dispatcher runs it on a command worker and passes the blocking pool
// (the opener is started there) and the desktop's URL opener.
#include <string>

#include "bridge/blocking_pool.hpp"
#include "bridge/command.hpp"
#include "platform/url_opener.hpp"

namespace quorvel::links {

struct LinkDeps {
  bridge::BlockingPool& blocking;
  platform::UrlOpener& opener;
};

namespace text {
inline constexpr const char* invalid_link = "Geçersiz bağlantı.";
inline constexpr const char* web_only = "Yalnızca http veya https bağlantıları açılabilir.";
inline constexpr const char* open_failed = "Bağlantı açılamadı.";
inline constexpr const char* browser_failed = "Varsayılan tarayıcı başlatılamadı.";
}  // namespace text

// Opens a web link from the page in the default browser. Arguments: `url` (text). Answers null
// or throws bridge::CommandError with one of the four texts above.
bridge::Json open_external_url(const bridge::Invocation& call, LinkDeps& deps);

// Starts the default browser on `url` without waiting for it; throws bridge::CommandError
// ("Varsayılan tarayıcı başlatılamadı.") when it cannot be started.
void open_url_in_default_browser(platform::UrlOpener& opener, const std::string& url);

}  // namespace quorvel::links
