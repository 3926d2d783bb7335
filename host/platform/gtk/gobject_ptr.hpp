/*
 * A move-only owner of a single GObject reference. Adopting a pointer takes over the caller's
 * reference without adding one. A move transfers the reference and nulls the source. reset or
 * destruction drops it with g_object_unref.
 */
#pragma once
#include <glib-object.h>

#include <utility>

namespace quorvel::platform::gtk {

// Owns one reference to a GObject.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* adopted) : object_(adopted) {}
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // Drops the current reference before taking the other one. The self-check stops self-assignment
  // from releasing the object it keeps.
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (object_) g_object_unref(object_);
    object_ = nullptr;
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace quorvel::platform::gtk
