// SPDX-License-Identifier: MIT
// What the commands (--check, --sum) write, as coreutils writes it: names in diagnostics quoted
// as coreutils quotes them, and standard output whose first failed write is told at the end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// A name as coreutils quotes it in a diagnostic (quotef: gnulib quotearg's shell-escape style,
// ':' quoted too): as it is when nothing in it needs quotes, else 'my file', "it's",
// 'a'$'\n''b', ''$'\377'. Which characters beyond ASCII print as they are is the C library's
// answer for the locale of LC_CTYPE (mbrtowc and iswprint), as for coreutils.
std::string QuotedForDiagnostic(const std::string& name);

// A value as coreutils' quote() writes it in a message (gnulib's locale quoting style): in the
// locale's quotation marks (‘sha3’ where LC_CTYPE is UTF-8, else 'sha3'), a backslash, a
// closing mark and what does not print escaped as in C.
std::string QuotedForMessage(const std::string& value);

// Standard output as md5sum's close_stdout sees it: the first failed write is remembered and
// told once at the end.
class CommandOutput {
public:
    CommandOutput(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    // Lines are buffered, but never one cut between two writes: before a line that would not fit
    // in the same write, what is buffered leaves. A pipe takes a write of up to 4096 bytes (PIPE_BUF
    // on Linux, and the buffer the C library gives a pipe) whole, so the lines of two commands
    // writing into one pipe (xargs -P) never mix, as md5sum's do not (it writes line by line).
    void Write(std::string_view text);
    // Everything so far out of the buffer, as md5sum's lines are when each file ends.
    void Flush();
    // "zorv-md5: TEXT" on standard error, after the lines before it.
    void Diagnostic(const std::string& text);
    // False (after saying so) when anything could not be written.
    bool Finish();
    // md5sum closes standard input once it has read it, and a failure there is its last word
    // before the write error: a program started without one ends with "standard input: Bad file
    // descriptor". False (after saying so) in that case; for a command that read standard input.
    bool CloseStandardInput();

private:
    void Failed();

    std::FILE* out_;
    std::FILE* err_;
    int writeError_ = 0;
    std::size_t buffered_ = 0;  // bytes written since the last flush
};
