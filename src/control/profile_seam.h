// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>

// What recording and the log grid ask of the open profile. The window puts in
// the profile editor's operations; until it does, these act as an empty
// profile (no entries).
struct TProfileSeam {
    // Number of entries of the open profile.
    std::function<int()> ProfileCount;
    // Writes the profile view into the grid: 0 the whole view, k the row of entry k + 1.
    std::function<void(int first)> ShowProfileInGrid;
    // Loads entry n into the reference editor and the settings record.
    std::function<void(int entry)> LoadProfileEntry;
    // Re-opens the remembered profile; true when it is open, and then its
    // buttons are usable.
    std::function<bool()> ReopenProfile;
    // The entry the entry spinner (SE2) shows, and the number typed into it
    // if it is one (typing is taken only when SE2 loses the focus).
    std::function<int()> ShownEntry;
    std::function<std::optional<int>()> TypedEntry;
    // The entry spinner and the entry names show entry n.
    std::function<void(int entry)> ShowEntry;
    // Name of entry n (from 1).
    std::function<QString(int entry)> EntryName;
    // Whether the profile is being edited: the meter's reports change nothing then.
    std::function<bool()> Editing;
    // A multi-mode run is about to log against the entries: none is added,
    // deleted or overwritten meanwhile.
    std::function<void()> LockEntries;
};
