#!/usr/bin/python3
# A small window of another application that offers one address (a file or a
# link) for dragging, as a file manager or a browser would. Prints
# "ready <x> <y>" with the centre of its drag area once it is on screen.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

uri = sys.argv[1]
win = Gtk.Window(title="drag-source")
win.set_default_size(240, 160)
win.move(int(sys.argv[2]) if len(sys.argv) > 2 else 1300, int(sys.argv[3]) if len(sys.argv) > 3 else 760)
win.set_keep_above(True)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
win.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)
box.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris([uri]))
box.connect("drag-end", lambda *_: print("drag-end", flush=True))


def announce():
    _, x, y = box.get_window().get_origin()
    a = box.get_allocation()
    print(f"ready {x + a.width // 2} {y + a.height // 2}", flush=True)
    return False


win.connect("map-event", lambda *_: GLib.timeout_add(300, announce))
win.connect("destroy", Gtk.main_quit)
win.show_all()
Gtk.main()
