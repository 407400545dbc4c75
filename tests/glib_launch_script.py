#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Runs a file-manager script as GNOME Files, Nemo and Caja run one: from the view's folder, with
# the selection's paths in PREFIX_SCRIPT_SELECTED_FILE_PATHS (one a line), and a command line of
# the script and each selected name quoted by g_shell_quote, launched through GLib's
# command-line application info.
# Usage: glib_launch_script.py SCRIPT FOLDER PREFIX NAME...
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

script, folder, prefix = sys.argv[1:4]
names = [os.fsdecode(os.fsencode(name)) for name in sys.argv[4:]]
os.chdir(folder)
os.environ[prefix + "_SCRIPT_SELECTED_FILE_PATHS"] = "".join(os.path.join(folder, name) + "\n" for name in names)
command = " ".join(GLib.shell_quote(word) for word in [script] + names)
info = Gio.AppInfo.create_from_commandline(command, None, Gio.AppInfoCreateFlags.NONE)
if not info.launch([], None):
    sys.exit(1)
