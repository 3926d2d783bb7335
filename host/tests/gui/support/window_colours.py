#!/usr/bin/python3
"""Prints how many distinct colours one X window shows: 1 means nothing has been drawn in it."""
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: window_colours.py X-WINDOW-ID", file=sys.stderr)
        return 2
    display = Gdk.Display.get_default()
    if display is None:
        print("no display", file=sys.stderr)
        return 1
    window = GdkX11.X11Window.foreign_new_for_display(display, int(sys.argv[1], 0))
    pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, window.get_width(), window.get_height())
    if pixbuf is None:
        print("window not readable", file=sys.stderr)
        return 1
    pixels = pixbuf.get_pixels()
    step = pixbuf.get_n_channels()
    stride = pixbuf.get_rowstride()
    width = pixbuf.get_width() * step
    colours = set()
    for row in range(pixbuf.get_height()):
        line = pixels[row * stride:row * stride + width]
        colours.update(line[i:i + 3] for i in range(0, width, step))
    print(len(colours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
