// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's help: a folder of HTML pages beside the program, one page per
// help topic ("topic-N.html") and a contents page ("index.html"), shown in the
// user's web browser. Dialogs and menu commands ask for a page by its topic
// number; a number without a page of its own shows the contents, so that a
// Help button is never dead.

#include <QString>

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

// Open the page in the browser; false when there is no page to show or the
// desktop could not open it.
[[nodiscard]] bool ShowHelpTopic(int topic);
[[nodiscard]] bool ShowHelpContents();

// Called when the program closes. Pages already open belong to the user's
// browser and stay open; nothing else is held.
void CloseHelp();

} // namespace platform
