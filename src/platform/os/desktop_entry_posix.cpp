// SPDX-License-Identifier: MIT
#include "platform/os/desktop_entry.h"

#include "platform/os/file_manager_verb.h"
#include "project_info.h"

namespace platform {

bool DesktopEntryCannotCarry(char32_t c) {
    return c == U'=' || c == U'%' || c < 0x20 || c == 0x7f || (c >= 0xd800 && c <= 0xdfff);
}

std::string EscapeDesktopValue(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> DesktopExecProgram(const std::string& executable) {
    if (executable.empty()) return std::nullopt;
    for (const char c : executable) {
        // Checked byte by byte: the bytes of multi-byte UTF-8 characters are 0x80 and above, and
        // pass.
        if (DesktopEntryCannotCarry(static_cast<unsigned char>(c))) return std::nullopt;
    }
    std::string quoted = "\"";
    for (char c : executable) {
        // Two layers: the backslash added here is for the quoted argument, and EscapeDesktopValue
        // then doubles each backslash for the value. So $ ends as two backslashes and $, and one
        // backslash in the path ends as four.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return EscapeDesktopValue(quoted);
}

std::string ServiceMenu(const std::string& mark, const std::string& name, const std::string& mimeTypes,
                        const std::string& exec) {
    // The name is escaped here, but exec goes in as given, so it must arrive escaped, as
    // DesktopExecProgram returns it.
    return "# " + mark + "\n[Desktop Entry]\nType=Service\nName=" + EscapeDesktopValue(name) +
           "\nMimeType=" + mimeTypes +
           "\nActions=digest;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n[Desktop Action digest]\nName=" +
           EscapeDesktopValue(name) + "\nIcon=" ZORV_APP_ID "\nExec=" + exec + "\n";
}

std::string FileManagerAction(const std::string& mark, const std::string& name, const std::string& conditions,
                              const std::string& command) {
    // Exec= follows the conditions directly, so a last condition without its line break would
    // swallow the command.
    return "# " + mark + "\n[Desktop Entry]\nType=Action\nName=" + EscapeDesktopValue(name) +
           "\nIcon=" ZORV_APP_ID "\nProfiles=digest;\n\n[X-Action-Profile digest]\n" + conditions + "Exec=" + command +
           "\n";
}

}  // namespace platform
