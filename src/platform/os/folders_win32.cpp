// SPDX-License-Identifier: MIT
// Windows has no descriptor-relative opens: a folder is known by its path, and a reparse point
// (a link or a junction) is never entered, which keeps a walk inside its tree.
#include <windows.h>

#include "platform/os/folders.h"
#include "platform/os/system_error_win32.h"
#include "platform/os/text_encoding.h"

namespace platform {
namespace {

// wchar_t is 16 bits wide on Windows, so the units are copied one for one and surrogates, paired
// or lone, pass unchanged.
std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// Reparse points (links, junctions) are not followed: their target is left unknown.
FolderEntry FromAttributes(DWORD attributes, std::uint64_t size) {
    FileKind kind = FileKind::Regular;
    // Tested before the directory bit, because a junction or a link to a folder carries both:
    // attributes 0x410 must give Link, or a walk would take it for a plain folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        kind = FileKind::Link;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind = FileKind::Folder;
    }
    const FileKind target = kind == FileKind::Link ? FileKind::Missing : kind;
    // Only a regular file reports its size, and the identity stays at its default, as attributes
    // alone do not tell it.
    return {kind, target, kind == FileKind::Regular ? size : 0, {}};
}

[[noreturn]] void ThrowOpenError(const std::u16string& path, DWORD error) {
    // Windows has one code for a missing last name and another for a missing folder on the way to
    // it; both count as not found.
    throw EFOpenError(path, SystemErrorText(error), error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
}

// A folder itself at `path`, not a reparse point when `noLink`.
void CheckFolder(const std::u16string& path, bool noLink) {
    // The attributes are those of the entry itself, links not followed, which is what lets the
    // reparse bit be seen here.
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) ThrowOpenError(path, ::GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (noLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        // The call before succeeded, so there is no last error to report and the code for an
        // invalid directory name is given instead.
        ThrowOpenError(path, ERROR_DIRECTORY);
    }
}

}  // namespace

FolderEntry DescribePath(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A failure for whatever reason is reported as Missing, not thrown, as on POSIX.
    if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
        return {FileKind::Missing, FileKind::Missing, 0, {}};
    }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4,294,967,301.
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return FromAttributes(data.dwFileAttributes, size);
}

OpenFolder::OpenFolder(std::u16string path, FileIdentity identity) : path_(std::move(path)), identity_(identity) {}

// The absolute path is all that stands for the folder here, so a later change of the current
// directory does not move it. A link is accepted, as the user named it.
OpenFolder::OpenFolder(const std::u16string& path) : path_(AbsolutePath(path)) { CheckFolder(path_, false); }

OpenFolder::~OpenFolder() = default;

std::unique_ptr<OpenFolder> OpenFolder::Subfolder(const std::string& name, const FileIdentity& /*expected*/) const {
    std::u16string path = path_ + u'\\' + DecodeFileName(name);
    // Entries carry no identity here to compare with `expected`; the check is that the path is a
    // folder and no reparse point.
    CheckFolder(path, true);
    return std::unique_ptr<OpenFolder>(new OpenFolder(std::move(path), {}));
}

std::unique_ptr<OpenFolder> OpenFolder::Parent(const FileIdentity& /*expected*/) const {
    // Either separator may stand in the path: "C:\a\b" and "C:\a/b" both give "C:\a".
    const std::size_t separator = path_.find_last_of(u"\\/");
    std::u16string path = separator == std::u16string::npos ? path_ : path_.substr(0, separator);
    // Links are allowed on the way up, because the folder returned to may be the one the user
    // named through a link.
    CheckFolder(path, false);
    return std::unique_ptr<OpenFolder>(new OpenFolder(std::move(path), {}));
}

FolderNames OpenFolder::Names() const {
    WIN32_FIND_DATAW found{};
    // The first entry comes with the handle itself, so the loop handles `found` before it asks for
    // the next one.
    const HANDLE search = ::FindFirstFileW(Wide(path_ + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) ThrowOpenError(path_, ::GetLastError());
    FolderNames names;
    do {
        const std::wstring name = found.cFileName;
        // In a do-while, continue goes on to the condition, so FindNextFileW still moves to the
        // next entry.
        if (name == L"." || name == L"..") continue;
        // Names are held in the encoding that Subfolder and Describe decode again, so they can be
        // passed back as they are.
        const std::string bytes = EncodeFileName(std::u16string(name.begin(), name.end()));
        names.starts.push_back(static_cast<std::uint32_t>(names.bytes.size()));
        // The added byte is the NUL that ends each name in the block.
        names.bytes.append(bytes.c_str(), bytes.size() + 1);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

FolderEntry OpenFolder::Describe(const std::string& name) const {
    return DescribePath(path_ + u'\\' + DecodeFileName(name));
}

}  // namespace platform
