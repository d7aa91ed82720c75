// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Help.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what would have been opened.
class HelpTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        platform::SetHelpFile(Dir.path());
    }

    void Write(const QString& name) {
        QFile file(QDir(Dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }

    // The file name of the one page opened, empty when none was.
    QString Opened() const { return Requests.size() == 1 ? QUrl(Requests.front()).toLocalFile() : QString(); }
    QString Page(const char* name) const { return QDir(Dir.path()).filePath(QString::fromLatin1(name)); }

    QTemporaryDir Dir;
    std::vector<QUrl> Requests;
    bool Answer = true;
    platform::TScopedShellHandler Handler{[this](const QUrl& url) {
        Requests.push_back(url);
        return Answer;
    }};
};

TEST_F(HelpTest, TopicsWithoutAPageShowTheContents) {
    Write(QStringLiteral("index.html"));
    Write(QStringLiteral("topic-3.html"));
    struct TCase {
        int Topic;
        const char* Page;
    };
    for (const TCase& row : {TCase{3, "topic-3.html"}, TCase{4, "index.html"}, TCase{0, "index.html"},
                             TCase{-3, "index.html"}, TCase{30, "index.html"}}) {
        Requests.clear();
        EXPECT_TRUE(platform::ShowHelpTopic(row.Topic)) << row.Topic;
        EXPECT_EQ(Opened(), Page(row.Page)) << row.Topic;
    }
    Requests.clear();
    EXPECT_TRUE(platform::ShowHelpContents());
    EXPECT_EQ(Opened(), Page("index.html"));
}

TEST_F(HelpTest, NothingToShowOpensNothing) {
    Write(QStringLiteral("topic-3.html"));
    EXPECT_FALSE(platform::ShowHelpTopic(4));
    EXPECT_FALSE(platform::ShowHelpContents());
    EXPECT_TRUE(Requests.empty());
    EXPECT_TRUE(platform::ShowHelpTopic(3));

    platform::SetHelpFile(Page("missing"));
    EXPECT_FALSE(platform::ShowHelpTopic(3));
    EXPECT_EQ(Requests.size(), 1u);
}

TEST_F(HelpTest, BrowserFailureIsReported) {
    Write(QStringLiteral("index.html"));
    Answer = false;
    EXPECT_FALSE(platform::ShowHelpContents());
    EXPECT_EQ(Requests.size(), 1u);
}

// The pages that ship with the program, where they lie in the source tree.
class ShippedHelp : public testing::Test {
protected:
    static QString Folder() { return QStringLiteral(HUEBROOK_DATA_DIR "/help"); }

    static QString Read(const QString& name) {
        QFile file(QDir(Folder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The local pages and files a page refers to, without anchors.
    static QSet<QString> LocalLinks(const QString& page) {
        QSet<QString> links;
        static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"#]*)[^\"]*\""));
        for (const QRegularExpressionMatch& match : reference.globalMatch(page)) {
            const QString target = match.captured(1);
            if (!target.isEmpty() && QUrl(target).isRelative())
                links.insert(target);
        }
        return links;
    }

    static QStringList Pages() {
        return QDir(Folder()).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    }
};

TEST_F(ShippedHelp, EveryTopicHasAPageListedInTheContents) {
    const QSet<QString> contentsLinks = LocalLinks(Read(QStringLiteral("index.html")));
    for (const int topic : platform::AllHelpTopics()) {
        const QString name = QStringLiteral("topic-%1.html").arg(topic);
        EXPECT_TRUE(QFile::exists(QDir(Folder()).filePath(name))) << name.toStdString();
        EXPECT_TRUE(contentsLinks.contains(name)) << name.toStdString();
    }
}

TEST_F(ShippedHelp, PagesAreWellFormedAndLinksResolve) {
    const QStringList pages = Pages();
    ASSERT_FALSE(pages.isEmpty());
    QSet<QString> reached{QStringLiteral("index.html")};
    for (const QString& name : pages) {
        SCOPED_TRACE(name.toStdString());
        const QString page = Read(name);
        // Written as well-formed XML so that an unclosed element shows here
        // rather than as a garbled page in someone's browser.
        QXmlStreamReader xml(page);
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
        EXPECT_TRUE(page.contains(QStringLiteral("<title>")));
        for (const QString& link : LocalLinks(page)) {
            EXPECT_TRUE(QFile::exists(QDir(Folder()).filePath(link))) << link.toStdString();
            reached.insert(link);
        }
    }
    for (const QString& name : pages)
        EXPECT_TRUE(reached.contains(name)) << name.toStdString() << " is linked from no page";
    EXPECT_TRUE(reached.contains(QStringLiteral("style.css")));
}

} // namespace
