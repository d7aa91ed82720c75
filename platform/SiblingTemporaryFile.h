// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The temporary file a save writes before it renames the new content over
// the target. It lives in the target's own folder, so that the rename stays
// on one file system and is atomic, under a hidden name that says whose it
// is and which file it belongs to:
//
//     photo.jpg  ->  .photo.jpg.huebrook-Ab12Cd.tmp
//
// A save that dies (power loss, killed process) cannot remove its temporary
// file, so the next save of the same target removes what such saves left.
// It must never remove the file of a save that is still running, in this
// process or another:
//
// - Every writer holds an exclusive flock() on its temporary file from just
//   after creating it until the file is renamed or removed. A dead process
//   holds no locks, so a temporary file that can be locked belongs to no
//   running save.
// - Between creating its file and locking it, a writer holds no lock yet. A
//   cleaner that locks and removes the file in that moment is noticed: once
//   locked, the writer checks that its name still leads to its file, and
//   makes a new one if not. The cleaner, in turn, removes a file only while
//   it holds the lock and only if the name still leads to the file it locked.
// - A temporary file changed within the last minute is left alone even when
//   it can be locked: some network file systems keep locks to one machine,
//   so a save running elsewhere would look dead.
// - Writers lock through their own open file description and keep it until
//   the rename is done; callers write through a duplicate, so closing their
//   stream before the rename does not drop the lock.
// - On a file system without locks saves still work, but nothing there can
//   be told dead, so nothing is removed.
//
// No Qt here: the image library, the list files and the settings store all
// build on this.

#include <cstddef>
#include <string>

namespace platform {

class TSiblingTemporaryFile {
public:
    TSiblingTemporaryFile() = default;
    // Removes the file unless it was renamed over the target.
    ~TSiblingTemporaryFile();
    TSiblingTemporaryFile(const TSiblingTemporaryFile&) = delete;
    TSiblingTemporaryFile& operator=(const TSiblingTemporaryFile&) = delete;

    // Removes what dead saves of targetPath left behind, then creates a new,
    // empty temporary file beside it, private to the owner and locked. False
    // with errno set when no file could be made.
    [[nodiscard]] bool Create(const std::string& targetPath);
    // Create for a file that is to replace targetPath as a document: only a
    // regular file (or none) can be replaced, and the new file gets the
    // permissions of the one it replaces, or what the umask allows, not the
    // temporary file's private ones. False when targetPath is not a regular
    // file or no file could be made.
    [[nodiscard]] bool CreateReplacement(const std::string& targetPath);

    bool IsOpen() const { return Descriptor >= 0; }
    const std::string& Path() const { return TemporaryPath; }
    // A new descriptor of the same open file, for the caller to write through
    // and close as it likes (fdopen takes it over); -1 on failure.
    [[nodiscard]] int DuplicateDescriptor() const;
    // The locked descriptor itself, for fchmod and the like; never close it.
    int LockedDescriptor() const { return Descriptor; }

    // Renames the file over the target while the lock is still held. On
    // failure the temporary file is removed and errno tells why.
    [[nodiscard]] bool ReplaceTarget();
    // Removes the file and drops the lock.
    void Discard();

private:
    std::string TargetPath;
    std::string TemporaryPath;
    int Descriptor = -1;
};

// Whether fileName (a name in the target's folder, no path) is a temporary
// file of a save of targetPath.
bool IsSiblingTemporaryOf(const std::string& fileName, const std::string& targetPath);

// Removes the temporary files of targetPath whose save is no longer running,
// as described above; returns how many were removed. Create calls this; it is
// public for callers that want to tidy up without saving.
std::size_t RemoveStaleSiblingTemporaries(const std::string& targetPath);

} // namespace platform
