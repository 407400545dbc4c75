// SPDX-License-Identifier: MIT
#include "platform/os/verb_script.h"

#include "platform/os/file_manager_verb.h"

namespace platform {

// GNOME Files, Nemo and Caja run a script from the view's folder with each selected name as an
// argument, through GLib's command-line launch, which reads every '%' in a name as a field code
// ("50%off.iso" arrives as "50ff.iso"). The same selection comes whole in their list of paths,
// one a line (a name holding a line break spans lines): the names come from there when its lines
// add up to the selected files, from the arguments otherwise.
std::string VerbScript(const std::string& mark, const std::string& program, const std::string& start,
                       const std::string& finish) {
    return "#!/bin/sh\n# " + mark + "\nprogram=" + ShellQuote(program) + "\n" + start +
           R"(paths=${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS:-${NEMO_SCRIPT_SELECTED_FILE_PATHS:-$CAJA_SCRIPT_SELECTED_FILE_PATHS}}
paths=${paths%
}
# Counts the names the list yields (lines joined until they name an existing file); with
# "start", also starts the program on each.
scan() {
  found=0 pending= name=
  while IFS= read -r line; do
    if [ -n "$pending" ]; then name="$name
$line"; else name=$line; fi
    if [ -e "$name" ]; then
      found=$((found + 1)) pending=
      if [ "$1" = start ]; then start "$name"; fi
    else
      pending=1
    fi
  done <<EOF
$paths
EOF
}
if [ -n "$paths" ]; then scan count; fi
if [ -n "$paths" ] && [ -z "$pending" ] && [ "$found" -eq $# ]; then
  scan start
else
  for name; do
    case $name in /*) ;; *) name=$PWD/$name ;; esac
    start "$name"
  done
fi
)" + finish;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace platform
