/*
 * Fakes implement the platform window, tray, application and event-sink interfaces with in-memory
 * state that tests inspect directly. FakeApplication owns one FakeWindow labelled "main" and one
 * FakeTray. It runs its setup step synchronously inside run and executes posted tasks at once. On
 * destruction it copies what it saw into an Observed record, if one was given. FakeTray keeps the
 * spec it was built with and flattens the menu into an id-keyed map, so later enable, check and
 * click calls act on that map.
 */
#pragma once
// Stand-ins for the desktop pieces that cannot run headless (windows, the tray, the event
// delivery into a page), so the host logic around them can be checked without a display.
#include <map>
#include <string>
#include <vector>

#include "bridge/events.hpp"
#include "platform/application.hpp"
#include "platform/tray.hpp"

namespace quorvel::fakes {

class FakeWindow : public platform::Window {
 public:
  const std::string& label() const override { return label_; }
  bool is_web_view_window() const override { return true; }
  // hide always succeeds, even when fail is set. show, unminimize and set_focus return false under
  // fail but still log the call, and show still marks the window visible.
  bool hide() override { calls.push_back("hide"); visible = false; return true; }
  bool show() override { calls.push_back("show"); visible = true; return !fail; }
  bool unminimize() override { calls.push_back("unminimize"); return !fail; }
  bool set_focus() override { calls.push_back("focus"); return !fail; }
  bool minimize() override { calls.push_back("minimize"); return true; }
  bool toggle_maximize() override { calls.push_back("toggle_maximize"); return true; }
  bool start_dragging() override { calls.push_back("start_dragging"); return true; }
  // close delegates to hide, so calls records "close" followed by "hide".
  bool close() override { calls.push_back("close"); return hide(); }
  bool is_visible() const override { return visible; }
  bool is_focused() const override { return false; }
  bool is_minimized() const override { return false; }
  bool is_maximized() const override { return false; }

  // Method names in call order; tests compare the sequence.
  std::vector<std::string> calls;
  bool visible = true;
  bool fail = false;

 private:
  std::string label_ = "main";
};

class FakeTray : public platform::Tray {
 public:
  // When fail_build is set, it returns the error text without storing the spec. Otherwise it
  // returns an empty string to signal success and copies every menu entry into entries.
  std::string build(platform::TrayIconSpec spec) override {
    if (fail_build) return "no tray";
    built = std::move(spec);
    collect(built.menu);
    return {};
  }
  // Fails for any id present as a key in failing, whatever its bool value, and for ids never seen
  // in a built menu.
  bool set_enabled(const std::string& id, bool value) override {
    if (failing.contains(id) || !entries.contains(id)) return false;
    entries[id].enabled = value;
    return true;
  }
  bool set_checked(const std::string& id, bool value) override {
    if (failing.contains(id) || !entries.contains(id)) return false;
    entries[id].checked = value;
    return true;
  }
  // Simulates a user click. A check item flips its checked state before on_menu_item runs, so the
  // handler already sees the new state.
  void click(const std::string& id) {
    if (entries[id].kind == platform::TrayMenuEntry::Kind::check_item) {
      entries[id].checked = !entries[id].checked;  // the toolkit toggles before reporting
    }
    built.on_menu_item(id);
  }
  // Ids come out in the map's sorted key order.
  std::vector<std::string> checked() const {
    std::vector<std::string> out;
    for (const auto& [id, entry] : entries) {
      if (entry.checked) out.push_back(id);
    }
    return out;
  }

  platform::TrayIconSpec built;
  std::map<std::string, platform::TrayMenuEntry> entries;
  std::map<std::string, bool> failing;
  bool fail_build = false;

 private:
  // Walks the menu depth-first. Entries with an empty id are not stored, but their children still
  // are.
  void collect(const std::vector<platform::TrayMenuEntry>& menu) {
    for (const auto& entry : menu) {
      if (!entry.id.empty()) entries[entry.id] = entry;
      collect(entry.children);
    }
  }
};

// What a FakeApplication saw, kept after the application object is gone (start-up owns and
// destroys it).
struct Observed {
  bool ran = false;
  std::vector<std::string> window_calls;
  bool window_visible = true;
  std::optional<std::string> setup_error;
  bool call_handler_installed = false;
  std::vector<std::string> services;
};

class FakeApplication : public platform::Application {
 public:
  FakeApplication() = default;
  explicit FakeApplication(Observed* observed) : observed_(observed) {}
  // The aggregate initialisation relies on the order of Observed's members. It records only
  // whether a call handler was set, not the handler itself.
  ~FakeApplication() override {
    if (observed_) {
      *observed_ = {ran, main.calls, main.visible, setup_error, static_cast<bool>(call_handler), services};
    }
  }

  void register_service(platform::HostService service) override { services.push_back(service.name); }
  void set_setup(SetupStep step) override { setup = std::move(step); }
  // Runs setup synchronously with this application and the context. It returns 1 if setup produced
  // an error text, otherwise 0; with no setup step it returns 0.
  int run(const config::Context& context) override {
    ran = true;
    if (setup) setup_error = setup(*this, context);
    return setup_error ? 1 : 0;
  }
  // Only the label "main" resolves to a window.
  platform::Window* window(std::string_view label) override { return label == "main" ? &main : nullptr; }
  // The task runs on the caller's thread before post returns, so code that posts work sees its
  // effects immediately.
  bool post(std::function<void()> task) override { task(); return true; }
  void request_exit(int status) override { exit_status = status; }
  // Only the tray is provided; the other five services are null.
  platform::DesktopServices desktop() override { return {&tray, nullptr, nullptr, nullptr, nullptr, nullptr}; }
  void set_call_handler(platform::CallHandler handler) override { call_handler = std::move(handler); }
  void set_event_sink(bridge::EventSink&) override {}
  void run_page_script(const std::string& script) override { scripts.push_back(script); }

  FakeWindow main;
  FakeTray tray;
  SetupStep setup;
  std::optional<std::string> setup_error;
  platform::CallHandler call_handler;
  std::vector<std::string> services;
  std::vector<std::string> scripts;
  std::optional<int> exit_status;
  bool ran = false;

 private:
  Observed* observed_ = nullptr;
};

class RecordingEvents : public bridge::EventSink {
 public:
  // Keeps every event name and payload in emission order.
  void emit(std::string_view event, const bridge::Json& payload) override {
    emitted.emplace_back(std::string(event), payload);
  }
  std::vector<std::pair<std::string, bridge::Json>> emitted;
};

}  // namespace quorvel::fakes
