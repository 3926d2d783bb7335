#pragma once
// The one place for GTK and WebKitGTK version differences.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or newer is required (script message replies, scheme responses)"
#endif
