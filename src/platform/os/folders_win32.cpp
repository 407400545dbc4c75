// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/os/folders.h"
#include "platform/os/system_error_win32.h"

namespace platform {
namespace {

// Lists a folder or describes one path from the attributes that Windows returns with the name,
// without opening the files. `FolderEntries` walks a wildcard search and `DescribePath` makes a
// single query; both join the two halves of the size and leave the choice of kind to
// `FromAttributes`.
std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// Reparse points (links, junctions) are not followed: their target is left unknown.
FolderEntry FromAttributes(std::u16string name, DWORD attributes, std::uint64_t size) {
    FileKind kind = FileKind::Regular;
    // Comes first because a junction has the folder bit too; taken for a folder, it could lead a
    // tree walk into a loop.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        kind = FileKind::Link;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind = FileKind::Folder;
    }
    const FileKind target = kind == FileKind::Link ? FileKind::Missing : kind;
    // A size is passed on for regular files only; links and folders get 0.
    return {std::move(name), kind, target, kind == FileKind::Regular ? size : 0};
}

}  // namespace

std::vector<FolderEntry> FolderEntries(const std::u16string& folder) {
    WIN32_FIND_DATAW found{};
    // The search already delivers the first entry, which is why the loop below handles an entry
    // before asking for the next.
    const HANDLE search = ::FindFirstFileW(Wide(folder + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        throw EFOpenError(AbsolutePath(folder), SystemErrorText(error), error == ERROR_PATH_NOT_FOUND);
    }
    std::vector<FolderEntry> entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        // The high half counts units of 4 GiB: high 1 and low 5 give 4294967301. The cast must
        // precede the shift, as a 32-bit value cannot be shifted by 32.
        const std::uint64_t size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entries.push_back(FromAttributes(std::u16string(name.begin(), name.end()), found.dwFileAttributes, size));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return entries;
}

FolderEntry DescribePath(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Any failure of the query, not just an absent file, is reported as Missing.
    if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
        return {path, FileKind::Missing, FileKind::Missing, 0};
    }
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return FromAttributes(path, data.dwFileAttributes, size);
}

}  // namespace platform
