/*
 * Builds the objects that the link, transfer, updater and voice commands run on and registers
 * those commands on a dispatcher. Parts holds the opener, restarter and elevated runner together
 * with the dependency bundles made from them. The handlers keep a raw Parts pointer, so the
 * HostCommands must outlive every call made through the dispatcher.
 */
#include "app/host_commands.hpp"

#include "links/open_external_url.hpp"
#include "media/commands.hpp"
#include "media/push_to_talk.hpp"
#include "platform/posix/exec_restarter.hpp"
#include "platform/posix/pkexec_runner.hpp"
#include "platform/posix/spawn_url_opener.hpp"
#include "transfers/commands.hpp"
#include "updater/updater.hpp"

namespace quorvel::app {

struct HostCommands::Parts {
  Parts(const config::Context& context, bridge::Runtime& runtime, bridge::EventSink& events,
        platform::SaveDialog* dialog, media::VoiceEngine* voice_engine, platform::GlobalShortcuts* shortcuts)
      : save_dialog(dialog),
        voice(voice_engine),
        push_to_talk(voice_engine && shortcuts ? std::make_unique<media::PushToTalkKey>(*shortcuts, *voice_engine, events)
                                               : nullptr),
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
  media::VoiceEngine* voice;
  std::unique_ptr<media::PushToTalkKey> push_to_talk;
  platform::posix::SpawnUrlOpener opener;
  platform::posix::ExecRestarter restarter;
  platform::posix::PkexecRunner elevated;
  // These bundles are declared after missing_dialog, opener, restarter and elevated, and members
  // are built in declaration order, so everything the initialisers above point at already exists;
  // moving these members earlier would hand out references to unbuilt objects.
  transfers::TransferDeps transfers;
  links::LinkDeps links;
  updater::UpdaterDeps updater;
};

HostCommands::HostCommands(const config::Context& context, bridge::Runtime& runtime,
                           bridge::EventSink& events, platform::SaveDialog* save_dialog,
                           media::VoiceEngine* voice, platform::GlobalShortcuts* shortcuts)
    : parts_(std::make_unique<Parts>(context, runtime, events, save_dialog, voice, shortcuts)) {}

HostCommands::~HostCommands() = default;

void HostCommands::register_on(bridge::Dispatcher& dispatcher) {
  // Parts lives on the heap behind parts_, so this address stays the same for as long as the
  // HostCommands exists.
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

  // Voice commands wait for the engine's own thread (a join tears the previous session down),
  // so they run on a worker, never on the window's thread.
  if (media::VoiceEngine* engine = p->voice) {
    using VoiceCommand = bridge::Json (*)(const bridge::Invocation&, media::VoiceEngine&);
    // Each name is paired with its command function, and the loop below wraps every pair in a
    // handler bound to the same engine.
    const std::pair<const char*, VoiceCommand> voice_commands[] = {
        {"voice_join", media::voice_join},
        {"voice_leave", media::voice_leave},
        {"voice_set_microphone", media::voice_set_microphone},
        {"voice_set_deafened", media::voice_set_deafened},
        {"voice_set_noise_suppression", media::voice_set_noise_suppression},
        {"voice_set_levels", media::voice_set_levels},
        {"voice_set_participant_volume", media::voice_set_participant_volume},
        {"voice_set_participant_muted", media::voice_set_participant_muted},
        {"voice_set_devices", media::voice_set_devices},
        {"voice_list_devices", media::voice_list_devices},
    };
    for (const auto& [name, command] : voice_commands) {
      dispatcher.add(name, {false, [engine, command](const bridge::Invocation& call) { return command(call, *engine); }});
    }
    // Key grabs belong to the window's thread.
    if (media::PushToTalkKey* key = p->push_to_talk.get()) {
      // Registered only when the engine exists and push_to_talk was built, and kept on the
      // window's thread, unlike the other voice commands.
      dispatcher.add("voice_set_push_to_talk_key", {true, [key](const bridge::Invocation& call) { return key->set(call); }});
    }
  }
}

}  // namespace quorvel::app
