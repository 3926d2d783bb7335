#include "app/host_commands.hpp"

#include "links/open_external_url.hpp"
#include "platform/posix/exec_restarter.hpp"
#include "platform/posix/pkexec_runner.hpp"
#include "platform/posix/spawn_url_opener.hpp"
#include "transfers/commands.hpp"
#include "updater/updater.hpp"

namespace quorvel::app {

struct HostCommands::Parts {
  Parts(const config::Context& context, bridge::Runtime& runtime, bridge::EventSink& events,
        platform::SaveDialog* dialog)
      : save_dialog(dialog),
        transfers{runtime, dialog ? *dialog : missing_dialog, transfers::HttpClientSettings::from_build()},
        links{runtime, opener},
        updater{context, events, restarter, &elevated, updater::current_install_location()} {}

  // Where the desktop has no save dialog, downloads fail with their fixed dialog text.
  struct MissingDialog final : platform::SaveDialog {
    std::optional<std::filesystem::path> ask(const std::string&) override {
      throw std::runtime_error("no save dialog on this desktop");
    }
  };

  MissingDialog missing_dialog;
  platform::SaveDialog* save_dialog;
  platform::posix::SpawnUrlOpener opener;
  platform::posix::ExecRestarter restarter;
  platform::posix::PkexecRunner elevated;
  transfers::TransferDeps transfers;
  links::LinkDeps links;
  updater::UpdaterDeps updater;
};

HostCommands::HostCommands(const config::Context& context, bridge::Runtime& runtime,
                           bridge::EventSink& events, platform::SaveDialog* save_dialog)
    : parts_(std::make_unique<Parts>(context, runtime, events, save_dialog)) {}

HostCommands::~HostCommands() = default;

void HostCommands::register_on(bridge::Dispatcher& dispatcher) {
  Parts* p = parts_.get();
  dispatcher.add("open_external_url", {false, [p](const bridge::Invocation& call) {
    return links::open_external_url(call, p->links);
  }});
  dispatcher.add("download_attachment_to_path", {false, [p](const bridge::Invocation& call) {
    return transfers::download_attachment_to_path(call, p->transfers);
  }});
  dispatcher.add("upload_presigned_post", {false, [p](const bridge::Invocation& call) {
    return transfers::upload_presigned_post(call, p->transfers);
  }});
  dispatcher.add("check_for_app_update", {false, [p](const bridge::Invocation& call) {
    return updater::check_for_app_update(call, p->updater);
  }});
  dispatcher.add("install_app_update", {false, [p](const bridge::Invocation& call) {
    return updater::install_app_update(call, p->updater);
  }});
}

}  // namespace quorvel::app
