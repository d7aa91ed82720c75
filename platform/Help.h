// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's help: a folder of HTML pages beside the program, one page per
// help topic ("topic-N.html") and a contents page ("index.html"), shown in a
// help window of the program's own, so that help works on a desktop without a
// web browser. Dialogs and menu commands ask for a page by its topic number; a
// number without a page of its own shows the contents, so that a Help button
// is never dead.

#include <QString>
#include <QUrl>

#include <span>

namespace platform {

// The topic numbers the program asks for.
namespace help_topic {
inline constexpr int PrintDialog = 1;
inline constexpr int CorrectionParameters = 2;
inline constexpr int Options = 3;
inline constexpr int ImageOperations = 6;
inline constexpr int YourFirstStep = 7;
inline constexpr int NewDevelopments = 8;
inline constexpr int Dealers = 9;
inline constexpr int OrderingInformation = 10;
inline constexpr int ExamplePlayer = 12;
inline constexpr int TechnicalSupport = 13;
inline constexpr int Panorama = 14;
} // namespace help_topic

// Every topic above, in ascending order.
std::span<const int> AllHelpTopics();

inline constexpr char HelpFolderName[] = "help";
inline constexpr char HelpContentsPageName[] = "index.html";

// The help folder that ships beside the program.
QString DefaultHelpFolder();

// Chooses the folder that holds the pages; until it is called, the folder
// beside the program is used.
void SetHelpFile(const QString& folder);
QString HelpFile();

// The page shown for a topic: its own page when the folder holds one, the
// contents page otherwise; empty when neither exists.
QString HelpTopicFileName(int topic);
QString HelpContentsFileName();

// The help window's own words. This layer knows nothing of the language
// files, so whoever loads the language hands them in; an empty field keeps the
// English word.
struct THelpCaptions {
    QString Title; // the window's title while a page names none
    QString Contents;
    QString Back;
    QString Forward;
};
void SetHelpCaptions(const THelpCaptions& captions);
THelpCaptions HelpCaptions();

// Shows the page in the help window, opening the window or bringing it to the
// front; false when there is no page to show or no window can be opened (no
// GUI application).
[[nodiscard]] bool ShowHelpTopic(int topic);
[[nodiscard]] bool ShowHelpContents();

// The page the help window shows; empty while no help window is open.
QUrl ShownHelpPage();

// Makes F1 show help everywhere in the program: the topic of the first widget,
// from the one with the keyboard focus outwards, whose "what's this" text is a
// topic number, the contents when none has one. Installing it twice changes
// nothing.
void InstallHelpKey();

// Called when the program closes: closes the help window.
void CloseHelp();

} // namespace platform
