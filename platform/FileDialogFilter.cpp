// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileDialogFilter.h"

namespace platform {

QStringList FileDialogFilters(const QString& pipeSeparated) {
    const QStringList parts = pipeSeparated.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the parentheses, separated by blanks, so
        // the description's own parenthesised list is replaced by the pattern.
        filters.append(QStringLiteral("%1 (%2)").arg(description.section(QLatin1Char('('), 0, 0).trimmed(), patterns));
    }
    return filters;
}

} // namespace platform
