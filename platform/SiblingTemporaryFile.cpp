// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SiblingTemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char Marker[] = ".huebrook-";
constexpr std::size_t MarkerLength = sizeof(Marker) - 1;
constexpr char Suffix[] = ".tmp";
constexpr std::size_t SuffixLength = sizeof(Suffix) - 1;
// mkstemps fills this many letters and digits.
constexpr std::size_t UniqueLength = 6;
// The longest file name most file systems take.
constexpr std::size_t MaxNameBytes = 255;
// Younger than this, a temporary file is kept even when it can be locked.
constexpr time_t StaleAfterSeconds = 60;
// Each try fails only when a cleaner took the new file in the moment before
// it was locked, so a few always suffice.
constexpr int CreateAttempts = 16;

struct TargetParts {
    std::string Folder; // with its trailing slash, or empty for the current folder
    std::string Name;
};

TargetParts SplitTarget(const std::string& targetPath) {
    const std::size_t slash = targetPath.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), targetPath};
    return {targetPath.substr(0, slash + 1), targetPath.substr(slash + 1)};
}

// The target's name as the temporary name carries it: cut short when the
// whole would be too long for the file system, never inside a UTF-8
// sequence, so that a long name can still be saved.
std::string EmbeddedName(const std::string& name) {
    constexpr std::size_t room = MaxNameBytes - 1 - MarkerLength - UniqueLength - SuffixLength;
    if (name.size() <= room)
        return name;
    std::size_t length = room;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

std::string TemporaryPrefix(const std::string& name) {
    return "." + EmbeddedName(name) + Marker;
}

bool IsUniquePart(const std::string& text) {
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name in the folder still leads to the open file.
bool NameLeadsTo(int folder, const char* name, int descriptor) {
    struct stat byName {};
    struct stat opened {};
    return fstatat(folder, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && fstat(descriptor, &opened) == 0 &&
           SameFile(byName, opened);
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

class TDescriptor {
public:
    explicit TDescriptor(int descriptor) : Value(descriptor) {}
    ~TDescriptor() {
        if (Value >= 0)
            close(Value);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return Value; }

private:
    int Value;
};

std::vector<std::string> TemporaryNamesIn(DIR* directory, const std::string& targetPath) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory))
        if (IsSiblingTemporaryOf(entry->d_name, targetPath))
            names.emplace_back(entry->d_name);
    return names;
}

// Opens without following links or waiting on a pipe; a save may have given
// its file the write-only mode of the file it replaces.
int OpenCandidate(int folder, const char* name) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int descriptor = openat(folder, name, O_RDONLY | flags);
    if (descriptor >= 0 || errno != EACCES)
        return descriptor;
    return openat(folder, name, O_WRONLY | flags);
}

bool RemoveIfStale(int folder, const char* name, time_t now) {
    const TDescriptor file(OpenCandidate(folder, name));
    if (file.Get() < 0)
        return false;
    struct stat info {};
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
        return false;
    // A time stamp in the future (another machine's clock) counts as fresh.
    if (info.st_mtim.tv_sec > now || now - info.st_mtim.tv_sec < StaleAfterSeconds)
        return false;
    // A running save holds the lock; so does a file system without locks
    // answer nothing but errors, and then nothing is removed.
    if (flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    return NameLeadsTo(folder, name, file.Get()) && unlinkat(folder, name, 0) == 0;
}

} // namespace

bool IsSiblingTemporaryOf(const std::string& fileName, const std::string& targetPath) {
    const std::string prefix = TemporaryPrefix(SplitTarget(targetPath).Name);
    if (fileName.size() != prefix.size() + UniqueLength + SuffixLength ||
        fileName.compare(0, prefix.size(), prefix) != 0 ||
        fileName.compare(fileName.size() - SuffixLength, SuffixLength, Suffix) != 0)
        return false;
    return IsUniquePart(fileName.substr(prefix.size(), UniqueLength));
}

std::size_t RemoveStaleSiblingTemporaries(const std::string& targetPath) {
    const TargetParts parts = SplitTarget(targetPath);
    if (parts.Name.empty())
        return 0;
    const std::string folderPath = parts.Folder.empty() ? std::string(".") : parts.Folder;
    const TDescriptor folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return 0;
    // The listing gets a descriptor of its own; the names are collected
    // before any is removed, so the removals cannot disturb the listing.
    const int listingDescriptor = fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0);
    if (listingDescriptor < 0)
        return 0;
    std::unique_ptr<DIR, DirectoryCloser> listing(fdopendir(listingDescriptor));
    if (!listing) {
        close(listingDescriptor);
        return 0;
    }
    const std::vector<std::string> names = TemporaryNamesIn(listing.get(), targetPath);
    listing.reset();
    const time_t now = std::time(nullptr);
    std::size_t removed = 0;
    for (const std::string& name : names)
        if (RemoveIfStale(folder.Get(), name.c_str(), now))
            ++removed;
    return removed;
}

TSiblingTemporaryFile::~TSiblingTemporaryFile() {
    Discard();
}

bool TSiblingTemporaryFile::Create(const std::string& targetPath) {
    Discard();
    const TargetParts parts = SplitTarget(targetPath);
    if (parts.Name.empty() || parts.Name == "." || parts.Name == "..") {
        errno = EISDIR;
        return false;
    }
    RemoveStaleSiblingTemporaries(targetPath);
    const std::string pattern = parts.Folder + TemporaryPrefix(parts.Name) + "XXXXXX" + Suffix;
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        std::string path = pattern;
        const int descriptor = mkostemps(path.data(), int(SuffixLength), O_CLOEXEC);
        if (descriptor < 0)
            return false;
        // Busy means a cleaner took the file before this lock; it removes the
        // file, and a new one is made. Any other failure means the file system
        // has no locks: the save goes on unlocked, and no cleaner there can
        // lock, and so remove, the file either.
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            close(descriptor);
            continue;
        }
        struct stat byName {};
        struct stat opened {};
        if (lstat(path.c_str(), &byName) != 0 || fstat(descriptor, &opened) != 0 ||
            !SameFile(byName, opened)) {
            close(descriptor);
            continue;
        }
        TargetPath = targetPath;
        TemporaryPath = std::move(path);
        Descriptor = descriptor;
        return true;
    }
    errno = EEXIST;
    return false;
}

int TSiblingTemporaryFile::DuplicateDescriptor() const {
    if (Descriptor < 0) {
        errno = EBADF;
        return -1;
    }
    return fcntl(Descriptor, F_DUPFD_CLOEXEC, 0);
}

bool TSiblingTemporaryFile::ReplaceTarget() {
    if (Descriptor < 0) {
        errno = EBADF;
        return false;
    }
    if (std::rename(TemporaryPath.c_str(), TargetPath.c_str()) != 0) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    close(Descriptor);
    Descriptor = -1;
    TemporaryPath.clear();
    return true;
}

void TSiblingTemporaryFile::Discard() {
    if (Descriptor < 0)
        return;
    // Removed before the lock goes, so that no cleaner ever sees it unlocked.
    unlink(TemporaryPath.c_str());
    close(Descriptor);
    Descriptor = -1;
    TemporaryPath.clear();
}

bool TSiblingTemporaryFile::CreateReplacement(const std::string& targetPath) {
    struct stat existing {};
    const bool exists = stat(targetPath.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return false;
    if (!Create(targetPath))
        return false;
    mode_t mode = existing.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(Descriptor, mode);
    return true;
}

} // namespace platform
