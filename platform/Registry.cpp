// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include "platform/SiblingTemporaryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// Writes and removes a scratch file of the given size beside the settings
// file; false when the bytes do not fit (full disk, quota, file size limit).
// It is a temporary file of the settings file, so that one left by a program
// that died is recognised and removed by the next check.
bool RoomForFile(const QString& fileName, qint64 bytes) {
    const QString folder = QFileInfo(fileName).path();
    if (!QDir().mkpath(folder))
        return false;
    TSiblingTemporaryFile room;
    if (!room.Create(QFile::encodeName(fileName).toStdString()))
        return false;
    const int descriptor = room.DuplicateDescriptor();
    if (descriptor < 0)
        return false;
    static const char zeros[4096] = {};
    bool fits = true;
    while (fits && bytes > 0) {
        const ssize_t written =
            ::write(descriptor, zeros, std::size_t(std::min<qint64>(bytes, sizeof(zeros))));
        if (written < 0 && errno == EINTR)
            continue;
        fits = written > 0;
        bytes -= written;
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(descriptor) != 0)
        fits = false;
    room.Discard();
    return fits;
}

// Opens the store at the key itself or at one of its sub-keys.
class TSettingsKey {
public:
    explicit TSettingsKey(const QString& section)
        : Settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quillfen Studio"),
                   QStringLiteral("Huebrook 3.89")) {
        // Only the user's own store counts: values from system-wide or
        // organisation-wide files must not show through.
        Settings.setFallbacksEnabled(false);
        if (!section.isEmpty())
            Settings.beginGroup(section);
    }

    // Nothing when the value is missing or the store cannot be read.
    QVariant Value(const QString& name) const { return Settings.value(name); }

    // The new file replaces the old one only once it is complete (QSettings
    // writes through QSaveFile), so a failed write leaves the old file as it
    // was. A file whose old content could not be parsed also reports false:
    // the rewrite keeps only what could be read.
    //
    // QSaveFile misses a failure of the last buffered bytes, which is all of
    // a settings file this small: on a full disk it would put a truncated file
    // in place of the old one and report success. So the space for the whole
    // new file is proven first, before the value is handed over; valueBound
    // is the most the escaped value can take in the file.
    bool Write(const QString& name, const QVariant& value, qint64 valueBound) {
        const QString group = Settings.group();
        const qint64 bound =
            QFileInfo(FileName()).size() + 6 * (qint64(group.size()) + name.size()) + valueBound + 64;
        if (!RoomForFile(FileName(), bound))
            return false;
        Settings.setValue(name, value);
        Settings.sync();
        return Settings.status() == QSettings::NoError;
    }

    QString FileName() const { return Settings.fileName(); }

private:
    QSettings Settings;
};

} // namespace

QString SettingsFileName() {
    return TSettingsKey(QString()).FileName();
}

QString ReadRegString(const QString& section, const QString& name, const QString& defaultValue) {
    const QVariant value = TSettingsKey(section).Value(name);
    return value.typeId() == QMetaType::QString ? value.toString() : defaultValue;
}

bool WriteRegString(const QString& section, const QString& name, const QString& text) {
    // Characters may be written as escapes of up to six bytes.
    return TSettingsKey(section).Write(name, text, 6 * qint64(text.size()));
}

int ReadRegInteger(const QString& section, const QString& name, int defaultValue) {
    const QVariant value = TSettingsKey(section).Value(name);
    switch (value.typeId()) {
    case QMetaType::Int:
        // A value written earlier in this run, still held in memory.
        return value.toInt();
    case QMetaType::QString: {
        // The file keeps integers as decimal text.
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        return ok ? number : defaultValue;
    }
    default:
        return defaultValue;
    }
}

bool WriteRegInteger(const QString& section, const QString& name, int value) {
    return TSettingsKey(section).Write(name, value, 16);
}

std::optional<QByteArray> ReadRegBinaryValue(const QString& section, const QString& name) {
    const QVariant value = TSettingsKey(section).Value(name);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

bool ReadRegBinary(const QString& section, const QString& name, void* buffer, std::size_t size) {
    const std::optional<QByteArray> value = ReadRegBinaryValue(section, name);
    if (!value || static_cast<std::size_t>(value->size()) != size)
        return false;
    if (size != 0)
        std::memcpy(buffer, value->constData(), size);
    return true;
}

bool WriteRegBinary(const QString& section, const QString& name, const void* buffer, std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()))
        return false;
    const QByteArray bytes(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
    // Each byte takes at most four in the file.
    return TSettingsKey(section).Write(name, bytes, 4 * qint64(size) + 16);
}

} // namespace platform
