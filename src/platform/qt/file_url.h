// SPDX-License-Identifier: MIT
// The local file a URL names, as dropped from a file manager or chosen in a desktop dialog.
#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The path of a local file URL with every byte of the name kept: a percent-encoded byte that is
// not UTF-8 (file:///tmp/%E5.bin) comes back as the stand-in that turns into that byte again
// when the file is opened, where QUrl::toLocalFile would put U+FFFD and lose the name.
QString LocalFileOfUrl(const QUrl& url);

}  // namespace platform
