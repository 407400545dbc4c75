// SPDX-License-Identifier: MIT
#include "platform/qt/command_line.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#else
#include "platform/os/text_encoding.h"
#endif

namespace platform {
QStringList ArgumentsAsGiven(int argc, char** argv) {
    QStringList arguments;
#if defined(_WIN32)
    // The wide command line: argv holds the ANSI code page's approximation of it.
    (void)argc;
    (void)argv;
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) arguments << QString::fromWCharArray(wide[i]);
        ::LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i) arguments << QString::fromStdU16String(DecodeFileName(argv[i]));
#endif
    return arguments;
}

ArgumentsForQt::ArgumentsForQt(const char* program, const QStringList& arguments) {
    bytes_.emplace_back(program);
    for (const QString& argument : arguments) {
#if defined(_WIN32)
        // Qt reads its options from argv in the ANSI code page there.
        bytes_.push_back(argument.toLocal8Bit());
#else
        const std::string encoded = EncodeFileName(argument.toStdU16String());
        bytes_.emplace_back(encoded.data(), static_cast<qsizetype>(encoded.size()));
#endif
    }
    for (QByteArray& argument : bytes_) pointers_.push_back(argument.data());
    count_ = static_cast<int>(bytes_.size());
    pointers_.push_back(nullptr);
}

}  // namespace platform
