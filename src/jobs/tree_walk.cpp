// SPDX-License-Identifier: MIT
#include "jobs/tree_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "jobs/checksum_list.h"
#include "platform/os/text_encoding.h"

namespace {

using platform::FileKind;

// The folders a walk keeps open, innermost first (and the one named, always): a deeper one lets
// go of the outer ones and opens them again on its way back, so that a tree of any depth costs
// no more descriptors.
constexpr std::size_t kFoldersKeptOpen = 32;

std::string SystemReason(int error) { return std::generic_category().message(error); }

bool Told(WalkItem& item, WalkItem::Kind kind, std::string name, std::string reason = {}) {
    item = WalkItem{};
    item.kind = kind;
    item.name = std::move(name);
    item.reason = std::move(reason);
    return true;
}

}  // namespace

struct TreeWalk::Level {
    // Null while let go in a deep tree, and after it could not be opened again.
    std::shared_ptr<const platform::OpenFolder> folder;
    platform::FileIdentity identity;
    std::string name;   // as the list shows it
    std::string entry;  // its own name in the folder that holds it ("" for one named)
    platform::FolderNames names;  // `starts` in the byte order of the names
    std::size_t next = 0;
};

TreeWalk::TreeWalk(TreeWalkSettings settings) : settings_(std::move(settings)) {}

TreeWalk::~TreeWalk() = default;

bool TreeWalk::Next(WalkItem& item) {
    for (;;) {
        if (!levels_.empty()) {
            if (levels_.back().next == levels_.back().names.starts.size()) {
                if (Leave(item)) return true;
            } else if (Entry(item)) {
                return true;
            }
            continue;
        }
        if (nextName_ == settings_.names.size()) return false;
        if (Named(settings_.names[nextName_++], item)) return true;
    }
}

std::u16string TreeWalk::SystemPath(const std::string& name) const {
    return platform::DecodeFileName(name.empty() ? settings_.base : FilePath(settings_.base, name));
}

bool TreeWalk::TooLong(const std::string& name) const {
    return FilePath(settings_.base, name).size() > platform::LongestPath();
}

bool TreeWalk::Named(const std::string& name, WalkItem& item) {
    if (name == "-" && settings_.readStreams) return Told(item, WalkItem::Kind::Stream, name);
    const platform::FolderEntry found = platform::DescribePath(SystemPath(name));
    switch (found.target) {
        case FileKind::Folder: {
            if (!settings_.walk) return Told(item, WalkItem::Kind::Unreadable, name, SystemReason(EISDIR));
            std::unique_ptr<platform::OpenFolder> folder;
            try {
                folder = std::make_unique<platform::OpenFolder>(SystemPath(name));
            } catch (const platform::EFileError& error) {
                return Told(item, WalkItem::Kind::Unreadable, name, error.reason());
            }
            return Enter(std::move(folder), name, {}, item);
        }
        case FileKind::Special:
            return Told(item, settings_.readStreams ? WalkItem::Kind::Stream : WalkItem::Kind::Skipped, name);
        default:  // a file, or a name whose open will say what is wrong with it
            Told(item, WalkItem::Kind::File, name);
            item.size = found.size;
            return true;
    }
}

// The next entry of the innermost folder: true with its item, false when it gave none (a folder
// entered, a link to a folder passed over).
bool TreeWalk::Entry(WalkItem& item) {
    Level& level = levels_.back();
    std::string entry = level.names.Name(level.next++);
    std::string name = FilePath(level.name, entry);
    const platform::FolderEntry found = level.folder->Describe(entry);
    if (settings_.betweenLookAndOpen) settings_.betweenLookAndOpen(name);
    if (found.kind == FileKind::Folder) {
        if (TooLong(name)) return Told(item, WalkItem::Kind::Unreadable, std::move(name), SystemReason(ENAMETOOLONG));
        std::unique_ptr<platform::OpenFolder> folder;
        try {
            folder = level.folder->Subfolder(entry, found.identity);
        } catch (const platform::EFileError& error) {
            return Told(item, WalkItem::Kind::Unreadable, std::move(name), error.reason());
        }
        return Enter(std::move(folder), std::move(name), std::move(entry), item);
    }
    if (found.target == FileKind::Folder) return false;  // a link to a folder: never followed
    if (found.target == FileKind::Special) return Told(item, WalkItem::Kind::Skipped, std::move(name));
    if (TooLong(name)) return Told(item, WalkItem::Kind::Unreadable, std::move(name), SystemReason(ENAMETOOLONG));
    Told(item, WalkItem::Kind::File, std::move(name));
    item.size = found.size;
    item.folder = level.folder;
    item.entry = std::move(entry);
    item.identity = found.identity;
    item.throughLink = found.kind == FileKind::Link;
    return true;
}

// Lists the folder and goes into it: false, or true with the item that tells why it cannot be
// listed.
bool TreeWalk::Enter(std::unique_ptr<platform::OpenFolder> folder, std::string name, std::string entry, WalkItem& item) {
    platform::FolderNames names;
    try {
        names = folder->Names();
    } catch (const platform::EFileError& error) {
        return Told(item, WalkItem::Kind::Unreadable, std::move(name), error.reason());
    }
    const char* const bytes = names.bytes.data();
    std::sort(names.starts.begin(), names.starts.end(),
              [bytes](std::uint32_t a, std::uint32_t b) { return std::strcmp(bytes + a, bytes + b) < 0; });
    const platform::FileIdentity identity = folder->Identity();
    levels_.push_back({std::move(folder), identity, std::move(name), std::move(entry), std::move(names), 0});
    if (levels_.size() > kFoldersKeptOpen + 1) levels_[levels_.size() - kFoldersKeptOpen - 1].folder.reset();
    return false;
}

// Out of the innermost folder, into the one that holds it (opened again if it was let go): true
// with the item that tells why that one cannot be gone back into.
bool TreeWalk::Leave(WalkItem& item) {
    const std::shared_ptr<const platform::OpenFolder> inner = std::move(levels_.back().folder);
    levels_.pop_back();
    if (levels_.empty() || levels_.back().folder) return false;
    try {
        Reopen(levels_.size() - 1, inner.get());
    } catch (const platform::EFileError& error) {
        Level& outer = levels_.back();
        outer.next = outer.names.starts.size();  // the rest of it cannot be reached
        return Told(item, WalkItem::Kind::Unreadable, outer.name, error.reason());
    }
    return false;
}

// Level `index`, let go, opened again: as the folder that holds `inner` where it still is that
// folder, else down from the nearest folder still open, each checked to be the one listed.
void TreeWalk::Reopen(std::size_t index, const platform::OpenFolder* inner) {
    Level& level = levels_[index];
    if (inner != nullptr) {
        try {
            level.folder = inner->Parent(level.identity);
            return;
        } catch (const platform::EFileError&) {
            // `inner` was moved out of it meanwhile: the way down may still be there.
        }
    }
    std::size_t open = index;
    while (!levels_[open].folder) --open;  // the named folder is never let go
    std::shared_ptr<const platform::OpenFolder> folder = levels_[open].folder;
    for (std::size_t i = open + 1; i <= index; ++i) folder = folder->Subfolder(levels_[i].entry, levels_[i].identity);
    level.folder = std::move(folder);
}
