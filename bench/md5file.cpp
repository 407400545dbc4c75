// md5file FILE...: one line per file, the digest's 32 uppercase digits, two spaces and the
// path as given; errors go to stderr, the other files are still digested, and the exit code is 1.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "digest_drivers.h"
#include "files.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int status = 0;
    const QStringList paths = application.arguments().mid(1);
    for (const QString& path : paths) {
        try {
            MD5Digest digest;
            if (!FileDigest(nullptr, path, digest)) {
                std::fprintf(stderr, "%s: not an existing file\n", qPrintable(path));
                status = 1;
                continue;
            }
            std::printf("%s  %s\n", DigestToHex(digest).constData(), path.toLocal8Bit().constData());
        } catch (const platform::EFileError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            status = 1;
        }
    }
    return status;
}
