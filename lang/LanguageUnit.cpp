// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/LanguageUnit.h"

#include "lang/IniReader.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <algorithm>

namespace {

// The same comparison the reader uses for section names, so that the table
// and the file agree on which names are one.
bool SameName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

QStringList TextsFromUtf8(const std::vector<std::string>& values) {
    QStringList texts;
    texts.reserve(qsizetype(values.size()));
    for (const std::string& value : values)
        texts.push_back(QString::fromStdString(value));
    return texts;
}

bool ReadIniFile(const QString& fileName, TIniFile& ini) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit lets the reader refuse an oversized file
    // without the whole of it ever being held in memory.
    const QByteArray bytes = file.read(qint64(IniMaxFileSize) + 1);
    if (file.error() != QFileDevice::NoError)
        return false;
    return ini.Read(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())) ==
           TIniReadResult::Done;
}

} // namespace

bool TLanguage::LoadLanguageFile(const QString& fileName) {
    Sections.clear();
    TIniFile ini;
    if (!ReadIniFile(fileName, ini))
        return false;

    std::vector<std::string> names = ini.SectionNames();
    // The file's own display name is not part of the table. Only an exact
    // match goes: a second "Language" section, or one spelt differently, stays.
    const auto own = std::find(names.begin(), names.end(), std::string("Language"));
    if (own != names.end())
        names.erase(own);

    // A section written twice reads the entries of its first occurrence both
    // times; the texts are shared rather than copied, so a file that repeats a
    // long section many times cannot make the table grow beyond reason.
    QHash<int, QStringList> valuesOfSection;
    Sections.reserve(qsizetype(names.size()));
    for (const std::string& name : names) {
        const int found = ini.FindSection(name);
        auto values = valuesOfSection.find(found);
        if (values == valuesOfSection.end())
            values = valuesOfSection.insert(found, TextsFromUtf8(ini.Values(found)));
        Sections.push_back(TSection{QString::fromStdString(name), *values});
    }
    return true;
}

QString TLanguage::ReadLanguageName(const QString& fileName) {
    TIniFile ini;
    if (!ReadIniFile(fileName, ini))
        return {};
    return QString::fromStdString(ini.Value("Language", "Language"));
}

int TLanguage::SectionIndex(const QString& name) const {
    for (qsizetype i = 0; i < Sections.size(); ++i)
        if (SameName(Sections[i].Name, name))
            return int(i);
    return -1;
}

QString TLanguage::GetText(int sectionIndex, int position) const {
    if (sectionIndex < 0 || sectionIndex >= Sections.size())
        return {};
    const QStringList& values = Sections[sectionIndex].Values;
    if (position < 0 || position >= values.size())
        return {};
    return values[position];
}

QString TLanguage::GetSectionText(const QString& section, int position) const {
    return GetText(SectionIndex(section), position);
}

QString TLanguage::GetText(const TTextId& id) const {
    if (id.Section == nullptr)
        return {};
    return GetSectionText(QString::fromUtf8(id.Section), id.Position);
}

QString TLanguage::SectionName(int sectionIndex) const {
    if (sectionIndex < 0 || sectionIndex >= Sections.size())
        return {};
    return Sections[sectionIndex].Name;
}

int TLanguage::ValueCount(int sectionIndex) const {
    if (sectionIndex < 0 || sectionIndex >= Sections.size())
        return 0;
    return int(Sections[sectionIndex].Values.size());
}

TLanguage& Language() {
    static TLanguage table;
    return table;
}

QString FormatTextList(const QString& pattern, const QStringList& arguments) {
    QString result;
    result.reserve(pattern.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != u'%' || i + 1 == pattern.size()) {
            result += c;
            continue;
        }
        const char16_t kind = pattern[i + 1].unicode();
        if (kind == u'%') {
            result += u'%';
            ++i;
        } else if ((kind == u's' || kind == u'S' || kind == u'd' || kind == u'D') &&
                   next < arguments.size()) {
            result += arguments[next++];
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}
