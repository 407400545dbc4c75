// SPDX-License-Identifier: MIT
// What the commands (--check, --sum) write, as coreutils writes it: names in diagnostics quoted
// as coreutils quotes them, and standard output whose first failed write is told at the end.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Whether the locale's characters are UTF-8, as the C library would decide from the environment
// (Windows: always, as the command modes write UTF-8 there, to a console too).
bool Utf8Locale();

// A name as coreutils quotes it in a diagnostic (quotearg's shell-escape style, ':' quoted too):
// as it is when nothing in it needs quotes, else 'my file', "it's", 'a'$'\n''b', ''$'\377'. In a
// UTF-8 locale (`utf8`) printable characters beyond ASCII stand as they are. Windows: '\\' and
// ':', which every path holds, need no quotes.
std::string QuotedForDiagnostic(const std::string& name, bool utf8);

// Standard output as md5sum's close_stdout sees it: the first failed write is remembered and
// told once at the end.
class CommandOutput {
public:
    CommandOutput(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    void Write(std::string_view text);
    // Everything so far out of the buffer, as md5sum's lines are when each file ends.
    void Flush();
    // "zorv-md5: TEXT" on standard error, after the lines before it.
    void Diagnostic(const std::string& text);
    // False (after saying so) when anything could not be written.
    bool Finish();

private:
    void Failed();

    std::FILE* out_;
    std::FILE* err_;
    int writeError_ = 0;
};
