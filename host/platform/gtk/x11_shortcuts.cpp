/*
 * Turns accelerator text into an X keysym and modifier mask, then places a passive key grab on the
 * root window of the default X display for that key, once for each combination of Caps Lock and
 * Num Lock. A GDK event filter, added on the first registration, sees raw key events before GTK
 * does. It matches each event against grabs_, calls the entry's handler once on press and once on
 * release, and swallows the event. grabs_ is keyed by the accelerator text as given. The
 * destructor ungrabs every remaining entry and removes the filter.
 */
#include "platform/gtk/x11_shortcuts.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quorvel::platform::gtk {
namespace {

// Lock keys change the modifier state of every event; a grab must cover each combination.
constexpr unsigned int lock_variants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Only these four modifiers are compared in the filter. Lock and button bits in an event's state
// are masked off, so Caps Lock or Num Lock being on does not stop a match.
constexpr unsigned int relevant_modifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Returns null when there is no default display or it is not an X11 one. available() and
// register_shortcuts use this to tell an X session apart.
Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

// Written by the error handler while grab() has it installed. X reports a refused XGrabKey
// asynchronously, so grab() resets this, syncs, then reads it. Returning 0 lets Xlib carry on
// instead of handling the error itself.
int grab_error = 0;
int record_grab_error(Display*, XErrorEvent* event) {
  grab_error = event->error_code;
  return 0;
}

}  // namespace

// Splits on '+' and drops spaces. A '+' that comes while nothing is collected is kept as text, so
// "Ctrl++" gives the parts "Ctrl" and "+". Text that is empty, or holds only spaces, throws.
ParsedAccelerator parse_accelerator(const std::string& accelerator) {
  ParsedAccelerator parsed;
  std::vector<std::string> parts;
  std::string current;
  for (char c : accelerator) {
    if (c == '+' && !current.empty()) {
      parts.push_back(current);
      current.clear();
    } else if (c != ' ') {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  if (parts.empty()) throw std::invalid_argument("empty shortcut");

  // Every part but the last is a modifier, matched without regard to case. The command aliases map
  // to Control, and unknown words throw. For example, "Alt+Shift+V" gives Mod1Mask | ShiftMask
  // with key "V".
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string m = lower(parts[i]);
    if (m == "shift") parsed.modifiers |= ShiftMask;
    else if (m == "ctrl" || m == "control" || m == "commandorcontrol" || m == "cmdorctrl" ||
             m == "command" || m == "cmd")
      parsed.modifiers |= ControlMask;
    else if (m == "alt" || m == "option") parsed.modifiers |= Mod1Mask;
    else if (m == "super" || m == "meta") parsed.modifiers |= Mod4Mask;
    else throw std::invalid_argument("unknown modifier \"" + parts[i] + "\" in " + accelerator);
  }

  std::string key = parts.back();
  static const std::pair<const char*, const char*> names[] = {
      {"space", "space"}, {"enter", "Return"}, {"return", "Return"}, {"tab", "Tab"},
      {"escape", "Escape"}, {"esc", "Escape"}, {"backspace", "BackSpace"}, {"delete", "Delete"},
      {"insert", "Insert"}, {"home", "Home"}, {"end", "End"}, {"pageup", "Prior"},
      {"pagedown", "Next"}, {"up", "Up"}, {"down", "Down"}, {"left", "Left"}, {"right", "Right"},
      {"arrowup", "Up"}, {"arrowdown", "Down"}, {"arrowleft", "Left"}, {"arrowright", "Right"},
      {"backquote", "grave"}, {"minus", "minus"}, {"equal", "equal"}, {"comma", "comma"},
      {"period", "period"}, {"slash", "slash"}, {"semicolon", "semicolon"},
      {"quote", "apostrophe"}, {"bracketleft", "bracketleft"}, {"bracketright", "bracketright"},
      {"backslash", "backslash"}, {"capslock", "Caps_Lock"},
  };
  std::string x_name;
  const std::string lowered = lower(key);
  for (const auto& [name, x] : names) {
    if (lowered == name) x_name = x;
  }
  // Fallbacks when the table has no match: a single character is lower-cased ("V" becomes "v"),
  // "KeyV" becomes "v" (only at exactly four characters), "Digit5" becomes "5", "f12" becomes
  // "F12", and anything else is passed to XStringToKeysym as written.
  if (x_name.empty()) {
    if (key.size() == 1) {
      x_name = lower(key);  // letters and digits: X names lower-case letters
    } else if (lowered.size() >= 4 && lowered.starts_with("key") && key.size() == 4) {
      x_name = lower(key.substr(3));  // KeyV
    } else if (lowered.size() == 6 && lowered.starts_with("digit")) {
      x_name = key.substr(5);
    } else if (lowered.size() >= 2 && lowered[0] == 'f' &&
               std::all_of(lowered.begin() + 1, lowered.end(), ::isdigit)) {
      x_name = "F" + key.substr(1);
    } else {
      x_name = key;
    }
  }
  // NoSymbol means X knows no keysym by that name; it is reported as an unknown key.
  parsed.keysym = XStringToKeysym(x_name.c_str());
  if (parsed.keysym == NoSymbol) throw std::invalid_argument("unknown key \"" + key + "\" in " + accelerator);
  return parsed;
}

X11Shortcuts::X11Shortcuts() = default;

// The filter is removed with the same function and data pointer it was added with, so this
// object's filter is the one taken off.
X11Shortcuts::~X11Shortcuts() {
  for (const auto& [name, grab] : grabs_) ungrab(grab.keycode, grab.modifiers);
  if (filter_installed_) gdk_window_remove_filter(nullptr, &X11Shortcuts::filter, this);
}

// Grabs the key with the modifiers plus each lock variant. The error handler is swapped in only
// around these calls. If any variant failed, all four are released, since some may have succeeded,
// and false is returned.
bool X11Shortcuts::grab(unsigned int keycode, unsigned int modifiers) {
  Display* display = x_display();
  grab_error = 0;
  XErrorHandler previous = XSetErrorHandler(&record_grab_error);
  for (unsigned int lock : lock_variants) {
    XGrabKey(display, static_cast<int>(keycode), modifiers | lock, DefaultRootWindow(display), False,
             GrabModeAsync, GrabModeAsync);
  }
  // Waits until the server has answered every grab request. Without this, errors could arrive
  // after the previous handler is back, and grab_error would miss them.
  XSync(display, False);
  XSetErrorHandler(previous);
  if (grab_error != 0) {
    ungrab(keycode, modifiers);
    return false;
  }
  return true;
}

// Does nothing without an X display. XFlush sends the ungrab requests without waiting for replies.
void X11Shortcuts::ungrab(unsigned int keycode, unsigned int modifiers) {
  Display* display = x_display();
  if (!display) return;
  for (unsigned int lock : lock_variants) {
    XUngrabKey(display, static_cast<int>(keycode), modifiers | lock, DefaultRootWindow(display));
  }
  XFlush(display);
}

// Every accelerator is parsed, resolved to a keycode on this keyboard, and checked against
// existing grabs before any grab is made. A bad entry therefore throws with nothing grabbed. Each
// Grab gets its own copy of the handler.
void X11Shortcuts::register_shortcuts(const std::vector<std::string>& accelerators, Handler handler) {
  Display* display = x_display();
  if (!display) throw std::runtime_error("global shortcuts need an X11 session");
  std::vector<Grab> parsed;
  for (const auto& accelerator : accelerators) {
    const ParsedAccelerator key = parse_accelerator(accelerator);
    const KeyCode keycode = XKeysymToKeycode(display, key.keysym);
    if (keycode == 0) throw std::runtime_error("the key of " + accelerator + " is not on this keyboard");
    if (grabs_.contains(accelerator)) throw std::runtime_error(accelerator + " is already registered");
    parsed.push_back({accelerator, keycode, key.modifiers, handler, false});
  }
  // The filter is added once per object, for all windows (null window). It stays until the
  // destructor.
  if (!filter_installed_) {
    // Key repeat would otherwise report a release before every repeated press.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    gdk_window_add_filter(nullptr, &X11Shortcuts::filter, this);
    filter_installed_ = true;
  }
  // Grabs one at a time. If one is refused, those already grabbed in this call are released and
  // dropped from grabs_ before throwing.
  std::vector<std::string> taken;
  for (auto& entry : parsed) {
    if (!grab(entry.keycode, entry.modifiers)) {
      for (const auto& name : taken) unregister_shortcuts({name});
      throw std::runtime_error(entry.accelerator + " is taken by another application");
    }
    taken.push_back(entry.accelerator);
    grabs_.emplace(entry.accelerator, std::move(entry));
  }
}

bool X11Shortcuts::available() const { return x_display() != nullptr; }

void X11Shortcuts::unregister_shortcuts(const std::vector<std::string>& accelerators) {
  for (const auto& accelerator : accelerators) {
    const auto found = grabs_.find(accelerator);
    if (found == grabs_.end()) continue;
    ungrab(found->second.keycode, found->second.modifiers);
    grabs_.erase(found);
  }
}

// A press must carry exactly the entry's modifiers, while a release matches on keycode alone. The
// down flag reports each press and release once. Holding Alt+Shift+V gives: press (down set,
// handler called with pressed), repeated presses swallowed, release (down cleared, handler called
// with released). Matched events are removed so GTK never sees them.
GdkFilterReturn X11Shortcuts::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<X11Shortcuts*>(data);
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const unsigned int state = event->xkey.state & relevant_modifiers;
  for (auto& [name, entry] : self->grabs_) {
    if (event->xkey.keycode != entry.keycode) continue;
    const bool press = event->type == KeyPress;
    // A release keeps matching when a modifier was let go first.
    if (press && state != entry.modifiers) continue;
    if (press == entry.down) return GDK_FILTER_REMOVE;  // held down: no repeats
    entry.down = press;
    entry.handler(entry.accelerator, press ? State::pressed : State::released);
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace quorvel::platform::gtk
