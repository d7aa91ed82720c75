// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileStream.h"
#include "platform/PipeWatch.h"
#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>

namespace fs = std::filesystem;
using platform::TRegularFile;
using platform::TRegularFileCheck;

namespace {

// Each test gets its own fresh folder holding photo.jpg, and TearDown removes that folder with
// everything a test made inside it.
class RegularFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "regular_file_XXXXXX").string();
        // mkdtemp writes the real name over the XXXXXX in the string's own buffer, so pattern
        // becomes the created path; a null result stops SetUp here.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        // The text is exactly ten bytes, so the cases' limits of 10 and 9 sit on either side of
        // the file's size: 10 gives Opened and 9 gives TooLarge.
        std::ofstream(Dir / "photo.jpg", std::ios::binary) << "ten bytes!";
    }
    void TearDown() override { fs::remove_all(Dir); }

    fs::path Dir;
};

// Only ordinary files on a disk are opened; everything else is refused by
// what it is, before anything could wait on it.
TEST_F(RegularFile, OpensOnlyOrdinaryFilesOnADisk) {
    fs::create_directory(Dir / "folder.jpg");
    // link.jpg leads to an ordinary file and opens like it, while status.jpg leads into /proc and
    // must be judged by its target, not by being a link.
    fs::create_symlink(Dir / "photo.jpg", Dir / "link.jpg");
    fs::create_symlink("/proc/self/status", Dir / "status.jpg");
    const int socketDescriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketDescriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (Dir / "socket.jpg").string();
    // The address is zero-filled and copy adds no terminator, so a strictly shorter path leaves
    // sun_path ending in zero.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // bind makes the socket file at socketPath, which gives a named entry that is neither a file
    // nor a folder.
    ASSERT_EQ(bind(socketDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::string Path;
        uint64_t MaxBytes;
        TRegularFileCheck Expected;
    } cases[] = {
        {(Dir / "photo.jpg").string(), 10, TRegularFileCheck::Opened},
        {(Dir / "link.jpg").string(), 10, TRegularFileCheck::Opened},
        {(Dir / "photo.jpg").string(), 9, TRegularFileCheck::TooLarge},
        {(Dir / "missing.jpg").string(), 10, TRegularFileCheck::Missing},
        {"", 10, TRegularFileCheck::Missing},
        {(Dir / "folder.jpg").string(), 10, TRegularFileCheck::NotRegular},
        {socketPath, 10, TRegularFileCheck::NotRegular},
        {"/dev/zero", 10, TRegularFileCheck::NotRegular},
        // Regular in name, size 0, endless or blocking in fact.
        {"/proc/self/status", 10, TRegularFileCheck::PseudoFileSystem},
        {(Dir / "status.jpg").string(), 10, TRegularFileCheck::PseudoFileSystem},
        {"/sys/kernel/uevent_seqnum", 10, TRegularFileCheck::PseudoFileSystem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        if (c.Path.rfind("/sys/", 0) == 0 && !fs::exists(c.Path))
            continue; // a system without sysfs mounted
        TRegularFile file;
        EXPECT_EQ(file.Open(c.Path, c.MaxBytes), c.Expected);
        // Only an Opened result may leave the object holding a descriptor; every refusal must
        // leave it below zero.
        EXPECT_EQ(file.Descriptor() >= 0, c.Expected == TRegularFileCheck::Opened);
        if (c.Expected == TRegularFileCheck::Opened) {
            EXPECT_EQ(file.Size(), 10u);
            // The buffer is larger than the file, so a read count of 10 shows Read stops at the
            // file's end, and the zeroed tail ends the string.
            char bytes[16] = {};
            EXPECT_EQ(file.Read(bytes, sizeof bytes), 10);
            EXPECT_EQ(std::string(bytes), "ten bytes!");
        }
    }
    close(socketDescriptor);
}

// A pipe under a file's name is refused without being opened, both by the
// check and by the stream that reads the program's list files.
TEST_F(RegularFile, PipesAreNeverOpened) {
    // Opening a pipe for reading waits for a writer, so WasOpened at the end shows neither the
    // check nor the stream ever tried.
    TPipeWatch pipe((Dir / "pipe.col").string());
    ASSERT_TRUE(pipe.IsValid());
    TRegularFile file;
    EXPECT_EQ(file.Open(pipe.FilePath()), TRegularFileCheck::NotRegular);
    const platform::TFileReadStream stream(pipe.FilePath());
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_FALSE(pipe.WasOpened());
}

} // namespace
