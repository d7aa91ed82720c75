// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/QtTranslations.h"

#include "lang/IniReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace {

// The one catalogue that holds the texts of Qt's widgets, dialogs and print
// support.
constexpr char QtCatalogue[] = "qtbase";

// Empty unless name names a language, so that "C", "xx" and "English" are not
// taken for locale codes.
QString LocaleCode(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || QLocale(trimmed).language() == QLocale::C)
        return {};
    return trimmed;
}

QString LanguageNamed(const QString& name) {
    for (int value = QLocale::C + 1; value <= QLocale::LastLanguage; ++value) {
        const auto language = QLocale::Language(value);
        if (language == QLocale::AnyLanguage)
            continue;
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0 ||
            QLocale(language).nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0)
            return QLocale::languageToCode(language);
    }
    return {};
}

std::string LocaleEntry(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Refuses an oversized file without holding all of it, as the language
    // table does.
    const QByteArray bytes = file.read(qint64(IniMaxFileSize) + 1);
    TIniFile ini;
    if (ini.Read(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())) !=
        TIniReadResult::Done)
        return {};
    return ini.Value("Language", "Locale");
}

QPointer<QTranslator>& Installed() {
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

QString LanguageFileLocale(const QString& fileName) {
    const QString own = LocaleCode(QString::fromStdString(LocaleEntry(fileName)));
    if (!own.isEmpty())
        return own;
    const QString name = QFileInfo(fileName).completeBaseName();
    const QString code = LocaleCode(name);
    return code.isEmpty() ? LanguageNamed(name) : code;
}

bool InstallQtTranslations(const QString& localeName) {
    // The translator goes with the application object otherwise; one deleted
    // here takes itself out of the application's list.
    const std::unique_ptr<QTranslator> previous(Installed().data());
    Installed().clear();

    const QString code = LocaleCode(localeName);
    if (code.isEmpty())
        return false;
    const QLocale locale(code);
    QLocale::setDefault(locale);
    if (locale.language() == QLocale::English)
        return true;

    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QLatin1String(QtCatalogue), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setParent(application);
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    Installed() = translator.release();
    return true;
}
