// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's settings store. Every value lives under one key per user; a
// section names a sub-key and the empty section is the key itself. Here the
// store is the user's configuration file ("Quillfen Studio/Huebrook 3.89.conf"
// in the configuration folder), with sub-keys as groups.
//
// Each operation opens the store for one access and closes it again, so no
// state lingers between calls. Reads never fail: a store that is missing,
// unreadable or damaged, a missing value and a value of the wrong type all give
// the caller's default. Writes report any failure as false and never replace
// the file until the new content is complete on disk.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace platform {

// The full path of the settings file; for diagnostics and tests.
QString SettingsFileName();

QString ReadRegString(const QString& section, const QString& name, const QString& defaultValue);
[[nodiscard]] bool WriteRegString(const QString& section, const QString& name, const QString& text);

// A stored value that is not a 32-bit integer gives the default.
int ReadRegInteger(const QString& section, const QString& name, int defaultValue);
[[nodiscard]] bool WriteRegInteger(const QString& section, const QString& name, int value);

// True only when the value exists as binary data of exactly size bytes; the
// buffer is left untouched otherwise.
[[nodiscard]] bool ReadRegBinary(const QString& section, const QString& name, void* buffer, std::size_t size);
// The whole binary value, whatever its length; nothing when it is missing or
// not binary data.
std::optional<QByteArray> ReadRegBinaryValue(const QString& section, const QString& name);
[[nodiscard]] bool WriteRegBinary(const QString& section, const QString& name, const void* buffer,
                                  std::size_t size);

} // namespace platform
