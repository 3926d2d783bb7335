#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/events.hpp"

namespace quorvel::bridge {

// The page's event subscriptions (`plugin:event|listen` / `unlisten`) and delivery. A
// subscription names a page-side callback; emitting an event calls every subscribed callback
// with {event, id, payload} on the main thread.
class EventHub : public EventSink {
 public:
  using PostToMain = std::function<void(std::function<void()>)>;
  // Runs a script in the page; called on the main thread only.
  using RunScript = std::function<void(const std::string& script)>;

  EventHub(PostToMain post, RunScript run_script);

  // Returns the listener id the page uses to unsubscribe.
  std::uint64_t listen(const std::string& event, std::uint64_t callback);
  void unlisten(const std::string& event, std::uint64_t listener);

  void emit(std::string_view event, const Json& payload) override;

  // The page was reloaded: its callbacks are gone.
  void clear();

  static bool valid_event_name(std::string_view name);

 private:
  struct Listener {
    std::uint64_t id;
    std::uint64_t callback;
  };

  PostToMain post_;
  RunScript run_script_;
  std::mutex mutex_;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
  std::uint64_t next_id_ = 1;
};

// Registers `plugin:event|listen`, `plugin:event|unlisten`, `plugin:event|emit` and
// `plugin:event|emit_to` on the dispatcher.
class Dispatcher;
void register_event_commands(Dispatcher& dispatcher, EventHub& hub);

}  // namespace quorvel::bridge
