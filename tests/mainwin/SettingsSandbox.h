// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Gives a test program a settings store of its own. The configuration folder
// is fixed the first time the store is opened, so the folder is set once for
// the whole program, before any test runs; each test then starts from an
// empty store with ResetSettingsStore().

#include "platform/Registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TSettingsSandbox : public testing::Environment {
public:
    void SetUp() override {
        Dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(Dir->isValid());
        const QDir root(Dir->path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("config")) && root.mkpath(QStringLiteral("data")));
        qputenv("HOME", QFile::encodeName(Dir->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    }
    void TearDown() override { Dir.reset(); }

    std::unique_ptr<QTemporaryDir> Dir;
};

inline testing::Environment* const SettingsSandbox = testing::AddGlobalTestEnvironment(new TSettingsSandbox);

// Removes the settings file and lets the store notice it. The store keeps what
// it last read in memory and re-reads the file when its size or time stamp
// changes; one read of the missing file leaves an empty store that re-reads
// whatever file a test writes next.
inline void ResetSettingsStore() {
    const QString fileName = platform::SettingsFileName();
    QFile::remove(fileName);
    QDir(fileName).removeRecursively();
    (void)platform::ReadRegString(QString(), QStringLiteral("Nothing"), QString());
}

inline QByteArray SettingsFileContent() {
    QFile file(platform::SettingsFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the settings file by the given bytes, as another program or a
// crash could leave it; the next read parses them from disk.
inline void WriteSettingsFile(const QByteArray& content) {
    ResetSettingsStore();
    const QString fileName = platform::SettingsFileName();
    QDir().mkpath(QFileInfo(fileName).path());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// Makes the next reads parse the file on disk rather than what the store
// still holds in memory from the writes of this run.
inline void ReloadSettingsFromDisk() {
    WriteSettingsFile(SettingsFileContent());
}
