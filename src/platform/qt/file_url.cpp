// SPDX-License-Identifier: MIT
#include "platform/qt/file_url.h"

#include "platform/os/text_encoding.h"

namespace platform {

QString LocalFileOfUrl(const QUrl& url) {
#if defined(_WIN32)
    return url.toLocalFile();  // Windows names are UTF-16, which a URL carries whole
#else
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) {
        return url.toLocalFile();
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return QString::fromStdU16String(DecodeFileName(bytes.toStdString()));
#endif
}

}  // namespace platform
