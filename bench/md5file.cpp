// SPDX-License-Identifier: MIT
// md5file FILE...: one line per file, the digest's 32 uppercase digits, two spaces and the
// path as given; errors go to stderr, the other files are still digested, and the exit code is 1.
// Names are taken byte for byte, also where they are not valid UTF-8.
#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "jobs/digest_drivers.h"
#include "platform/os/files.h"
#include "platform/os/text_encoding.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromStdU16String(platform::DecodeFileName(argv[i]));
        try {
            MD5Digest digest;
            if (FileDigest(path, digest) != FileDigestResult::Written) {
                std::fprintf(stderr, "%s: not an existing file\n", argv[i]);
                status = 1;
                continue;
            }
            std::printf("%s  %s\n", DigestToHex(digest).constData(), argv[i]);
        } catch (const platform::EFileError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            status = 1;
        }
    }
    return status;
}
