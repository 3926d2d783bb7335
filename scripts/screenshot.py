#!/usr/bin/python3
"""Saves a PNG of the whole X display (or of one window id) for looking at what the host shows."""
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print("usage: screenshot.py OUT.png [X-WINDOW-ID]", file=sys.stderr)
        return 2
    display = Gdk.Display.get_default()
    if display is None:
        print("no display", file=sys.stderr)
        return 1
    if len(sys.argv) == 3:
        window = GdkX11.X11Window.foreign_new_for_display(display, int(sys.argv[2], 0))
    else:
        window = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, window.get_width(), window.get_height())
    pixbuf.savev(sys.argv[1], "png", [], [])
    return 0


if __name__ == "__main__":
    sys.exit(main())
