#!/bin/sh
# A file picker that talks as zenity does on a desktop without its settings
# service: twenty warnings of its libraries on its standard error, one line
# of its own there too, and then no file (the dialog closed).
i=0
while [ $i -lt 20 ]; do
    echo "(zenity:$$): dconf-WARNING **: 12:00:00.000: failed to commit changes to dconf: Could not connect" >&2
    i=$((i + 1))
done
echo "Gtk-Message: 12:00:00.000: GtkDialog mapped without a transient parent. This is discouraged." >&2
echo "picker: a line of its own" >&2
exit 1
