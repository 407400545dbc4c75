// SPDX-License-Identifier: MIT
// Thunar's custom actions live in one file, uca.xml, beside the actions the user made. Each of
// ours is put in or taken out there as one <action> element, known by its unique id as Thunar
// reads it, found by an XML parser; every other byte of the file stays as it was, so adding and
// then removing ours gives the user's file back exactly.
#pragma once

#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kThunarActionId = "zorv-md5-verb";
inline constexpr const char* kThunarListActionId = "zorv-md5-check-verb";
inline constexpr const char* kThunarMakeListActionId = "zorv-md5-make-list-verb";

// An action of ours for Thunar, shown for one selected file whose name matches `patterns`
// ("*" for any), or with `folders` for any selection of files and folders: `command` is its
// command line (Thunar replaces %f with the file's path, %F with every selected path, quoted),
// `name` its caption; both are escaped for XML here.
std::string ThunarAction(const std::string& id, const std::string& name, const std::string& command,
                         const std::string& icon, const std::string& patterns, bool folders = false);

// What Thunar writes when it has no action: the start of a file for a user who has none.
inline constexpr const char* kThunarEmptyActions = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

// One action of ours in Thunar's file: its id, the <action> element that Add writes (ThunarAction),
// and the names it may carry as ours (its caption in each language). An action Thunar finds under
// that id is ours as we wrote it when Thunar reads it as the element, but for the program's path
// in the command, the language of the name and patterns of an earlier version; anything else (the command or patterns changed in
// Thunar's editor, a comment put in by hand) makes it the user's, left as it is.
struct ThunarActionOfOurs {
    std::string id;
    std::string element;
    std::vector<std::string> names;
    // The patterns an earlier version of the program gave it: still ours, brought up to date.
    std::vector<std::string> formerPatterns = {};
};

// A changed uca.xml, or why the file was left alone.
struct ThunarEdit {
    std::string file;      // the new content, unless the file is refused (Refused())
    std::string problem;   // the parser's reason: not well-formed, or a root other than <actions>
    std::string encoding;  // the file is written in this encoding, not in UTF-8, and is not read
    // The file's document type declares entities or names a DTD: its entities could hide or make
    // up actions, and Thunar's reader knows none (the system's uca.xml declares elements only).
    bool documentType = false;
    // The names, as Thunar shows them, of our actions that are no longer as we wrote them: they
    // stay as they are, and Add puts no action of that id beside them.
    std::vector<std::string> changed;

    bool Refused() const { return !problem.empty() || !encoding.empty() || documentType; }
};

// The encoding a file declares (or its byte-order mark or its zero bytes show) when it is not
// UTF-8 or ASCII, which is all that an action can be put into; empty for UTF-8.
std::string ForeignEncoding(const std::string& file);

// The file with our action in it, once, before the root's end tag, in place of ours as we wrote
// them. An empty file, or one of blanks only, becomes a new one that keeps those bytes and says
// so, so that taking our actions out gives them back.
ThunarEdit WithThunarAction(const std::string& file, const ThunarActionOfOurs& ours);
// The file without our action as we wrote it; the same file when it holds none.
ThunarEdit WithoutThunarAction(const std::string& file, const ThunarActionOfOurs& ours);

// A uca.xml that Add makes where the user has none starts as a copy of the one Thunar reads then
// (the system's, or Thunar's empty list), and ends with a mark that holds the fingerprint of that
// copy: Remove takes the file away again while, without our actions, it is still exactly the copy.
std::string WithCopyMark(const std::string& file, const std::string& copied);
struct CopyMark {
    bool marked = false;    // the file ends with the mark
    bool asCopied = false;  // and without it, it is the copy it records
    std::string file;       // the file without the mark
};
// Reads the mark of a file that holds none of our actions.
CopyMark ReadCopyMark(const std::string& file);

}  // namespace platform
