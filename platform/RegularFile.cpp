// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform {

namespace {

// File systems whose files are made up by the kernel as they are read.
constexpr unsigned long PseudoFileSystems[] = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x1cd1,     // devpts
    0x73636673, // securityfs
    0xf97cff8c, // selinuxfs
    0x43415d53, // smackfs
    0xcafe4a11, // bpf
    0x6165676c, // pstore
    0x62656570, // configfs
    0xde5e81e4, // efivarfs
    0x65735543, // fusectl
    0x42494e4d, // binfmt_misc
    0x19800202, // mqueue
    0x6e736673, // nsfs
};

bool IsPseudoFileSystem(const struct statfs& info) {
    for (const unsigned long type : PseudoFileSystems)
        if (static_cast<unsigned long>(info.f_type) == type)
            return true;
    return false;
}

TRegularFileCheck Classify(const struct stat& info, const struct statfs& system, uint64_t maxBytes) {
    if (!S_ISREG(info.st_mode))
        return TRegularFileCheck::NotRegular;
    if (IsPseudoFileSystem(system))
        return TRegularFileCheck::PseudoFileSystem;
    if (info.st_size < 0 || uint64_t(info.st_size) > maxBytes)
        return TRegularFileCheck::TooLarge;
    return TRegularFileCheck::Opened;
}

} // namespace

TRegularFile::~TRegularFile() {
    if (File >= 0)
        close(File);
}

TRegularFileCheck TRegularFile::Open(const std::string& path, uint64_t maxBytes) {
    if (File >= 0)
        close(File);
    File = -1;
    FileSize = 0;
    struct stat info {};
    struct statfs system {};
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return TRegularFileCheck::Missing;
    if (!S_ISREG(info.st_mode))
        return TRegularFileCheck::NotRegular;
    if (statfs(path.c_str(), &system) != 0)
        return TRegularFileCheck::Missing;
    if (const TRegularFileCheck check = Classify(info, system, maxBytes); check != TRegularFileCheck::Opened)
        return check;
    // Without waiting: a pipe swapped in under the name would otherwise hold
    // the open until someone writes to it.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return TRegularFileCheck::Missing;
    TRegularFileCheck check = TRegularFileCheck::Missing;
    if (fstat(descriptor, &info) == 0 && fstatfs(descriptor, &system) == 0)
        check = Classify(info, system, maxBytes);
    // Reads from an ordinary file wait for the disk as usual.
    if (check == TRegularFileCheck::Opened &&
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        check = TRegularFileCheck::Missing;
    if (check != TRegularFileCheck::Opened) {
        close(descriptor);
        return check;
    }
    File = descriptor;
    FileSize = uint64_t(info.st_size);
    return check;
}

long long TRegularFile::Read(void* buffer, std::size_t count) {
    if (File < 0)
        return -1;
    for (;;) {
        const ssize_t done = read(File, buffer, count);
        if (done >= 0 || errno != EINTR)
            return done;
    }
}

int TRegularFile::Release() {
    const int descriptor = File;
    File = -1;
    return descriptor;
}

} // namespace platform
