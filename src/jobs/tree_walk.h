// SPDX-License-Identifier: MIT
// The files that the names given for a checksum list stand for, folders walked when asked, one
// at a time in the list's order. The walk goes by descriptors: each folder and file is opened
// relative to the folder that holds it, never through a link it did not find there, and checked
// to be what was looked at, so that an entry swapped for a link meanwhile cannot lead it out of
// the tree. It holds the folders it is in (their names, and up to a few dozen descriptors), never
// the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/folders.h"

struct WalkItem {
    enum class Kind {
        File,        // a regular file, a link to one, or a name whose open will tell what is wrong
        Stream,      // standard input ("-"), or a FIFO or device named by the user: read as it comes
        Unreadable,  // a folder named without walking, or one that cannot be opened or listed: `reason`
        Skipped,     // a FIFO, socket or device met in a walk (or named, where streams are not read)
    };
    Kind kind = Kind::File;
    std::string name;  // as the list shows it: the name given, and in a walk joined with the entries'
    std::uint64_t size = 0;  // of a file, as it was found
    std::string reason;
    // A file met in a walk: the folder it is in and how it is opened there. Null for a name given,
    // which is opened by its path.
    std::shared_ptr<const platform::OpenFolder> folder;
    std::string entry;  // its name in `folder`
    platform::FileIdentity identity;  // what was found at the name
    bool throughLink = false;  // a link was found at the name: its target is opened
};

struct TreeWalkSettings {
    std::vector<std::string> names;  // bytes, taken from `base` ("": the current folder)
    std::string base;
    bool walk = false;  // folders give every file under them; else each is told as a folder
    // "-" is standard input, and a FIFO or device named is read as it comes, as md5sum reads
    // them; else (a click in a file manager must not hang) "-" is a file's name and a FIFO or
    // device named is skipped.
    bool readStreams = true;
    // Called with an entry's name after it is looked at and before anything opens it: where a
    // test puts something else at the name.
    std::function<void(const std::string& name)> betweenLookAndOpen;
};

// Each folder's entries in the byte order of their names, a subfolder's files at its place in
// that order. Links to folders met in a walk are not followed (so a loop cannot hang it); links
// to files are, as md5sum follows them. A folder named itself (or through a link) is walked. A
// path longer than the system takes is told as "File name too long", as md5sum would tell it
// for that name, so that every line of the list can be checked.
class TreeWalk {
public:
    explicit TreeWalk(TreeWalkSettings settings);
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // The next item; false after the last. May throw (no memory).
    bool Next(WalkItem& item);

private:
    struct Level;

    bool Named(const std::string& name, WalkItem& item);
    bool Entry(WalkItem& item);
    bool Enter(std::unique_ptr<platform::OpenFolder> folder, std::string name, std::string entry, WalkItem& item);
    bool Leave(WalkItem& item);
    void Reopen(std::size_t level, const platform::OpenFolder* inner);
    bool TooLong(const std::string& name) const;
    std::u16string SystemPath(const std::string& name) const;

    const TreeWalkSettings settings_;
    std::size_t nextName_ = 0;
    std::vector<Level> levels_;  // the folders the walk is in, the outermost first
};
