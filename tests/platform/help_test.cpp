// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Help.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// A folder of help pages made for one test.
class HelpTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        platform::SetHelpFile(Dir.path());
    }
    void TearDown() override { platform::SetHelpFile(QString()); }

    void Write(const QString& name) {
        QFile file(QDir(Dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }

    QString Page(const char* name) const { return QDir(Dir.path()).filePath(QString::fromLatin1(name)); }

    QTemporaryDir Dir;
};

TEST_F(HelpTest, TopicsWithoutAPageShowTheContents) {
    Write(QStringLiteral("index.html"));
    Write(QStringLiteral("topic-3.html"));
    struct TCase {
        int Topic;
        const char* Page;
    };
    for (const TCase& row : {TCase{3, "topic-3.html"}, TCase{4, "index.html"}, TCase{0, "index.html"},
                             TCase{-3, "index.html"}, TCase{30, "index.html"}})
        EXPECT_EQ(platform::HelpTopicFileName(row.Topic), Page(row.Page)) << row.Topic;
    EXPECT_EQ(platform::HelpContentsFileName(), Page("index.html"));
}

TEST_F(HelpTest, NothingToShowOpensNothing) {
    Write(QStringLiteral("topic-3.html"));
    EXPECT_TRUE(platform::HelpTopicFileName(4).isEmpty());
    EXPECT_TRUE(platform::HelpContentsFileName().isEmpty());
    EXPECT_FALSE(platform::ShowHelpTopic(4));
    EXPECT_FALSE(platform::ShowHelpContents());
    EXPECT_EQ(platform::HelpTopicFileName(3), Page("topic-3.html"));

    platform::SetHelpFile(Page("missing"));
    EXPECT_TRUE(platform::HelpTopicFileName(3).isEmpty());
    EXPECT_FALSE(platform::ShowHelpTopic(3));
}

// Without a GUI application there is no window to show a page in; asking must
// say so rather than end the program.
TEST_F(HelpTest, WithoutAGuiApplicationNothingIsShown) {
    Write(QStringLiteral("index.html"));
    EXPECT_FALSE(platform::ShowHelpContents());
    EXPECT_TRUE(platform::ShownHelpPage().isEmpty());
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
        // The help window reads a style sheet only when the link names its type.
        EXPECT_TRUE(
            page.contains(QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>")));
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
