// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TestImages.h"
#include "platform/FileStream.h"
#include "platform/ImageLibrary.h"
#include "platform/Registry.h"
#include "platform/SiblingTemporaryFile.h"

#include "mainwin/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Older than any save still writing could leave a file untouched.
void WriteOldFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2));
}

// What a folder holds around a target after saves died and while another
// save of the same target runs, with everybody else's files beside them.
class TLeftovers {
public:
    explicit TLeftovers(const fs::path& target) : Folder(target.parent_path()) {
        const std::string name = target.filename().string();
        const std::string prefix = "." + name + ".huebrook-";
        Dead = {prefix + "Dead01.tmp", prefix + "x9Y8z7.tmp"};
        for (const std::string& dead : Dead)
            WriteOldFile(Folder / dead, "half a picture");
        // A save that is still writing: only its lock tells, not its age.
        Live = prefix + "Live01.tmp";
        WriteOldFile(Folder / Live, "the part written so far");
        LiveLock = open((Folder / Live).c_str(), O_RDONLY | O_CLOEXEC);
        if (LiveLock >= 0 && flock(LiveLock, LOCK_EX) != 0) {
            close(LiveLock);
            LiveLock = -1;
        }
        // A save that has only just made its file.
        Kept.insert(prefix + "New001.tmp");
        std::ofstream(Folder / (prefix + "New001.tmp")) << "";
        // Temporary files of another file, and files that only look alike.
        for (const std::string& other :
             {std::string(".other.jpg.huebrook-Dead01.tmp"), name + ".Ab12Cd", "." + name, prefix + "notes",
              prefix + "Dead01.tmp.bak", prefix + "Dead1.tmp", "x" + prefix + "Dead01.tmp"}) {
            WriteOldFile(Folder / other, "not a leftover of this save");
            Kept.insert(other);
        }
        fs::create_symlink(name, Folder / (prefix + "Link01.tmp"));
        Kept.insert(prefix + "Link01.tmp");
        Kept.insert(Live);
    }
    ~TLeftovers() {
        if (LiveLock >= 0)
            close(LiveLock);
    }
    TLeftovers(const TLeftovers&) = delete;
    TLeftovers& operator=(const TLeftovers&) = delete;

    fs::path Folder;
    std::vector<std::string> Dead;
    std::string Live;
    std::set<std::string> Kept;
    int LiveLock = -1;
};

// A save of the target; midway is called once while the new content is
// being written, where that can be reached.
using TSave = std::function<bool(const fs::path& target, const std::function<void()>& midway)>;

bool SaveThroughStream(const fs::path& target, const std::function<void()>& midway) {
    platform::TAtomicFileWriteStream stream(target.string());
    if (!stream.IsOpen() || !stream.Write("new content", 11))
        return false;
    midway();
    return stream.Commit();
}

int32_t CallMidway(int32_t, intptr_t data) {
    auto* midway = reinterpret_cast<std::function<void()>*>(data);
    if (*midway) {
        (*midway)();
        *midway = nullptr;
    }
    return 0;
}

bool SaveThroughImageLibrary(const fs::path& target, const std::function<void()>& midway) {
    const auto image = testimages::Blank(64, 64);
    const std::string name = target.string();
    std::function<void()> once = midway;
    TImageIORecord record;
    record.Flags = ExportFlags;
    record.FileName = name.c_str();
    record.Dib = image->MemoryHandle;
    record.Progress = CallMidway;
    record.ProgressData = reinterpret_cast<intptr_t>(&once);
    return ipExportInd(&record) == ImageIOOk;
}

bool SaveSettings(const fs::path&, const std::function<void()>&) {
    return platform::WriteRegInteger(QString(), QStringLiteral("Probe"), 7) &&
           platform::ReadRegInteger(QString(), QStringLiteral("Probe"), 0) == 7;
}

class SiblingTemporaryFile : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsStore();
        std::string pattern = (fs::temp_directory_path() / "sibling_temporary_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    fs::path Dir;
};

// Each of the program's three kinds of save writes a hidden temporary file
// beside its target and, on the way, removes what earlier saves of the same
// target left when they died, and nothing else.
TEST_F(SiblingTemporaryFile, SavesRemoveWhatDeadSavesOfTheSameFileLeft) {
    const fs::path settingsFile = platform::SettingsFileName().toStdString();
    fs::create_directories(settingsFile.parent_path());
    const struct {
        const char* Name;
        fs::path Target;
        TSave Save;
        // The settings file is QSettings' to write; only its space check
        // uses a temporary file, and that cannot be watched from outside.
        bool Observable;
    } savers[] = {
        {"list file", Dir / "colours.col", SaveThroughStream, true},
        {"image", Dir / "photo.bmp", SaveThroughImageLibrary, true},
        {"settings", settingsFile, SaveSettings, false},
    };
    for (const auto& saver : savers) {
        SCOPED_TRACE(saver.Name);
        if (saver.Observable)
            WriteOldFile(saver.Target, "old");
        TLeftovers leftovers(saver.Target);
        ASSERT_GE(leftovers.LiveLock, 0);
        const std::set<std::string> before = NamesIn(leftovers.Folder);
        std::set<std::string> added;
        const auto midway = [&] {
            for (const std::string& name : NamesIn(leftovers.Folder))
                if (!before.count(name))
                    added.insert(name);
        };
        ASSERT_TRUE(saver.Save(saver.Target, midway));

        if (saver.Observable) {
            // One new file while writing, hidden, named after its target.
            ASSERT_EQ(added.size(), 1u);
            const std::string temporary = *added.begin();
            const std::string name = saver.Target.filename().string();
            EXPECT_EQ(temporary.rfind("." + name + ".huebrook-", 0), 0u) << temporary;
            EXPECT_EQ(temporary.substr(temporary.size() - 4), ".tmp");
            EXPECT_TRUE(platform::IsSiblingTemporaryOf(temporary, saver.Target.string()));
            EXPECT_NE(fs::file_size(saver.Target), 3u);
        }
        const std::set<std::string> after = NamesIn(leftovers.Folder);
        for (const std::string& dead : leftovers.Dead)
            EXPECT_FALSE(after.count(dead)) << dead;
        for (const std::string& kept : leftovers.Kept)
            EXPECT_TRUE(after.count(kept)) << kept;
        // The save's own temporary file is gone; only the live save's and
        // the new one's remain.
        for (const std::string& name : after)
            EXPECT_TRUE(!platform::IsSiblingTemporaryOf(name, saver.Target.string()) ||
                        leftovers.Kept.count(name))
                << name;
    }
}

// The name of the temporary file must fit the file system even when the
// target's name nearly fills it, and keep the name readable as UTF-8.
TEST_F(SiblingTemporaryFile, LongNamesStillSave) {
    std::string accented = "a";
    for (int i = 0; i < 126; ++i)
        accented += "\xC3\xA9"; // é
    for (const std::string& name : {std::string(250, 'n') + ".col", accented}) {
        SCOPED_TRACE(name.size());
        const fs::path target = Dir / name;
        std::string seen;
        ASSERT_TRUE(SaveThroughStream(target, [&] {
            for (const std::string& entry : NamesIn(Dir))
                if (entry != name && platform::IsSiblingTemporaryOf(entry, target.string()))
                    seen = entry;
        }));
        ASSERT_FALSE(seen.empty());
        EXPECT_LE(seen.size(), 255u);
        EXPECT_EQ(QString::fromUtf8(seen).toUtf8().toStdString(), seen);
        EXPECT_EQ(fs::file_size(target), 11u);
        // What such a save leaves when it dies is found again by the next.
        WriteOldFile(Dir / seen, "half");
        ASSERT_TRUE(SaveThroughStream(target, [] {}));
        EXPECT_FALSE(fs::exists(Dir / seen));
        fs::remove(target);
    }
}

} // namespace
