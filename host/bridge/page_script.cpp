/*
 * Builds the script text that gives the page its bridge. The script returns early when the bridge
 * object already exists or the quorvel message handler is missing. invoke splits arguments into
 * plain JSON and byte values, POSTs each byte value to the staging path, and sends the returned
 * token under `binary`. It then posts {key, command, args, binary}, parses the reply as JSON, and
 * throws error texts as strings. listen pairs a page callback id, which host event scripts reach
 * through deliver, with the host's listener id, and returns an unsubscribe function.
 */
#include "bridge/page_script.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::bridge {

// The key is written in as a JSON string literal, so any quote or backslash in it is escaped
// rather than ending the literal. If the listen call fails, the callback is unregistered before
// the error is rethrown, and failures of the unlisten call are swallowed. The bridge object and
// host flag are frozen, non-writable properties. The replacement Notification starts at "default"
// and maps any answer but "granted" or "denied" back to "default". It posts notify as soon as it
// is constructed, calls onerror when that call fails, and has a close that does nothing.
std::string page_bridge_script(std::string_view call_key) {
  // The key lives only in this closure. The handler's post function is taken before any page
  // script runs, so a later change to the handler's prototype cannot watch the key go by.
  return "(() => {\n  const key = " + nlohmann::json(std::string(call_key)).dump() + ";\n" + R"JS(
  if (window.__QUORVEL_BRIDGE__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvel;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const callbacks = new Map();
  let nextCallback = 1;

  function errorText(error) {
    if (typeof error === "string") return error;
    if (error && typeof error.message === "string") return error.message;
    return String(error);
  }

  // Byte arguments are staged as a request body of the application scheme and named by
  // token in the call: a 25 MB file must not become a 100 MB text of numbers.
  async function stage(bytes) {
    const response = await fetch("/__quorvel_bridge/bytes", { method: "POST", body: bytes });
    if (!response.ok) throw "the file could not be handed to the application";
    return response.text();
  }

  async function invoke(command, args) {
    const plain = {};
    const binary = {};
    for (const [key, value] of Object.entries(args || {})) {
      if (value instanceof Uint8Array || value instanceof ArrayBuffer) binary[key] = await stage(value);
      else plain[key] = value;
    }
    let text;
    try {
      text = JSON.stringify(plain);
    } catch (error) {
      throw "arguments of " + command + " cannot be sent: " + errorText(error);
    }
    let reply;
    try {
      reply = await post({ key, command: String(command), args: text, binary });
    } catch (error) {
      throw errorText(error);
    }
    return JSON.parse(reply);
  }

  function registerCallback(fn) {
    const id = nextCallback++;
    callbacks.set(id, fn);
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function deliver(id, message) {
    const fn = callbacks.get(id);
    if (fn) {
      try { fn(message); } catch (error) { console.error("host event handler failed", error); }
    }
  }

  async function listen(event, fn) {
    const callback = registerCallback(fn);
    let eventId;
    try {
      eventId = await invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: callback });
    } catch (error) {
      unregisterCallback(callback);
      throw error;
    }
    return () => {
      unregisterCallback(callback);
      return invoke("plugin:event|unlisten", { event, eventId }).catch(() => undefined);
    };
  }

  Object.defineProperty(window, "__QUORVEL_BRIDGE__", {
    value: Object.freeze({ invoke, listen, registerCallback, unregisterCallback, deliver }),
    enumerable: false, configurable: false, writable: false,
  });
  Object.defineProperty(window, "__QUORVEL_HOST__", { value: true, enumerable: false, configurable: false, writable: false });

  // Desktop notifications go through the host's notification service.
  let permission = "default";
  class HostNotification extends EventTarget {
    static get permission() { return permission; }
    static requestPermission(callback) {
      return invoke("plugin:notification|request_permission", {}).then((state) => {
        permission = state === "granted" || state === "denied" ? state : "default";
        if (typeof callback === "function") callback(permission);
        return permission;
      });
    }
    constructor(title, options) {
      super();
      const opts = options || {};
      this.title = String(title);
      this.body = opts.body == null ? "" : String(opts.body);
      this.onclick = null;
      this.onclose = null;
      this.onerror = null;
      this.onshow = null;
      const payload = { title: this.title, body: this.body };
      if (opts.autoCancel !== undefined) payload.autoCancel = Boolean(opts.autoCancel);
      if (opts.extra !== undefined) payload.extra = opts.extra;
      invoke("plugin:notification|notify", { options: payload }).catch((error) => {
        console.error("notification failed", error);
        if (typeof this.onerror === "function") this.onerror(new Event("error"));
      });
    }
    close() {}
  }
  Object.defineProperty(window, "Notification", { value: HostNotification, configurable: true, writable: true });
})();)JS";
}

}  // namespace quorvel::bridge
