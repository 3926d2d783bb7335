#include "platform/gtk/gl_renderer.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace quorvel::platform::gtk {
namespace {

// epoxy aborts on a call the EGL library does not offer, so every optional entry point is
// checked against the client extensions first.
EGLDisplay platform_display(GdkDisplay* display) {
  const bool platform_base = epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base");
#ifdef GDK_WINDOWING_X11
  if (platform_base && GDK_IS_X11_DISPLAY(display) &&
      epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_x11")) {
    return eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_EXT, gdk_x11_display_get_xdisplay(display), nullptr);
  }
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (platform_base && GDK_IS_WAYLAND_DISPLAY(display) &&
      epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_wayland")) {
    return eglGetPlatformDisplayEXT(EGL_PLATFORM_WAYLAND_EXT, gdk_wayland_display_get_wl_display(display), nullptr);
  }
#endif
  (void)display;
  (void)platform_base;
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Makes a context current without a window: surfaceless where the display allows it,
// otherwise on a 1x1 off-screen buffer, left in `surface` for the caller to release.
bool make_current(EGLDisplay egl, EGLConfig config, EGLContext context, EGLSurface& surface) {
  if (epoxy_has_egl_extension(egl, "EGL_KHR_surfaceless_context") &&
      eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    return true;
  }
  const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  surface = eglCreatePbufferSurface(egl, config, size);
  return surface != EGL_NO_SURFACE && eglMakeCurrent(egl, surface, surface, context);
}

}  // namespace

std::optional<std::string> query_gl_renderer(GdkDisplay* display) {
  EGLDisplay egl = platform_display(display);
  if (egl == EGL_NO_DISPLAY) return std::nullopt;
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(egl, &major, &minor)) return std::nullopt;

  std::optional<std::string> renderer;
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(egl, wanted, &config, 1, &found) && found == 1) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, attributes);
    if (context != EGL_NO_CONTEXT) {
      EGLSurface surface = EGL_NO_SURFACE;
      if (make_current(egl, config, context, surface)) {
        if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = text;
        eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      if (surface != EGL_NO_SURFACE) eglDestroySurface(egl, surface);
      eglDestroyContext(egl, context);
    }
  }
  // The driver's memory goes with the display; the engine opens its own when it needs one.
  eglTerminate(egl);
  return renderer;
}

}  // namespace quorvel::platform::gtk
