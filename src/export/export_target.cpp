// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_target.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/utf8_path.h"

namespace exporter {
namespace {

namespace fs = std::filesystem;

// Names the kind of a non-regular file for the refusal message. Unlisted types read "not a regular
// file".
std::string KindText(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::character:
        case fs::file_type::block:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "not a regular file";
    }
}

}  // namespace

// Resolves `path` through its symbolic links to the file that will actually be written. A missing
// final file is accepted. An existing one must be a regular file.
bool ResolveExportTarget(const std::string& path, std::string& target, std::string& error) {
    fs::path at = platform::Utf8Path(path);
    std::error_code ec;
    // Links are followed one by one, so a link to a missing file still leads
    // to where that file is to be made.
    for (int hops = 0;; ++hops) {
        const fs::file_status st = fs::symlink_status(at, ec);
        if (st.type() != fs::file_type::symlink) break;
        // Stops a cycle of links after 40 hops.
        if (hops == 40) {
            error = path + ": too many levels of symbolic links";
            return false;
        }
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) {
            error = path + ": " + ec.message();
            return false;
        }
        // A relative link target is taken from the link's own folder.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    const fs::file_status st = fs::status(at, ec);
    // A missing path reports not_found, which fs::exists treats as absent, so it passes.
    if (fs::exists(st) && st.type() != fs::file_type::regular) {
        error = platform::PathUtf8(at) + " is " + KindText(st.type()) +
                ", not a workbook file; it is left as it is";
        return false;
    }
    target = platform::PathUtf8(at);
    return true;
}

// Removes a leftover part file only when it is empty or starts with a zip local header signature.
// symlink_status makes a link count as not ours rather than being followed.
bool ClearStalePart(const std::string& part, std::string& error) {
    std::error_code ec;
    const fs::path partPath = platform::Utf8Path(part);
    const fs::file_status st = fs::symlink_status(partPath, ec);
    if (!fs::exists(st)) return true;
    bool ours = false;
    if (st.type() == fs::file_type::regular) {
        char head[4] = {};
        std::ifstream in(partPath, std::ios::binary);
        in.read(head, sizeof head);
        ours = in.gcount() == 0 || (in.gcount() == 4 && std::memcmp(head, "PK\x03\x04", 4) == 0);
    }
    if (!ours) {
        error = part + " is in the way and is not a workbook left over by an export";
        return false;
    }
    if (!fs::remove(partPath, ec) || ec) {
        error = "cannot remove the unfinished " + part + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace exporter
