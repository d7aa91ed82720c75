// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Help.h"

#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform {

namespace {

constexpr int Topics[] = {
    help_topic::PrintDialog,   help_topic::CorrectionParameters,
    help_topic::Options,       help_topic::ImageOperations,
    help_topic::YourFirstStep, help_topic::NewDevelopments,
    help_topic::Dealers,       help_topic::OrderingInformation,
    help_topic::ExamplePlayer, help_topic::TechnicalSupport,
    help_topic::Panorama,
};

// Empty until SetHelpFile; the default is looked up late because the
// program's folder is known only once the application object exists.
QString& ChosenFolder() {
    static QString folder;
    return folder;
}

QString ExistingPage(const QString& name) {
    const QFileInfo page(QDir(HelpFile()).filePath(name));
    return page.isFile() ? page.absoluteFilePath() : QString();
}

bool ShowPage(const QString& fileName) {
    return !fileName.isEmpty() && ShellOpen(QUrl::fromLocalFile(fileName));
}

} // namespace

std::span<const int> AllHelpTopics() {
    return Topics;
}

QString DefaultHelpFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(HelpFolderName));
}

void SetHelpFile(const QString& folder) {
    ChosenFolder() = folder;
}

QString HelpFile() {
    return ChosenFolder().isEmpty() ? DefaultHelpFolder() : ChosenFolder();
}

QString HelpContentsFileName() {
    return ExistingPage(QLatin1String(HelpContentsPageName));
}

QString HelpTopicFileName(int topic) {
    const QString own = ExistingPage(QStringLiteral("topic-%1.html").arg(topic));
    return own.isEmpty() ? HelpContentsFileName() : own;
}

bool ShowHelpTopic(int topic) {
    return ShowPage(HelpTopicFileName(topic));
}

bool ShowHelpContents() {
    return ShowPage(HelpContentsFileName());
}

void CloseHelp() {}

} // namespace platform
