// SPDX-License-Identifier: MIT
// The bytes of a list as its lines are read from them. Windows' own tools write lists as UTF-16
// (PowerShell 5.1's ">" and Out-File) or as UTF-8 after a byte-order mark (Out-File -Encoding
// utf8, older Notepads): on Windows such a list reads as the UTF-8 text it holds.
#pragma once

#include "jobs/checksum_list.h"

// Gives a list that begins with UTF-16's little-endian mark as UTF-8 (a half of a pair, or an odd
// last byte, as U+FFFD), one that begins with UTF-8's mark without the mark, and any other list
// byte for byte. Throws what `reader` throws.
LineSource::Reader TextOfWindowsList(LineSource::Reader reader);

// What the lists of this system are read through: TextOfWindowsList on Windows, where no list
// made by md5sum begins with a mark; elsewhere the bytes as they are, as md5sum reads them.
LineSource::Reader TextOfList(LineSource::Reader reader);
