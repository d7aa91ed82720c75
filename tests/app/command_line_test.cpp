// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a name shown in the failure trace, the arguments after the program's name,
// the expected action, and a list that is compared with Files for Start and with BatchArguments
// for Batch; for the other actions it is left empty and not compared.
struct TCase {
    const char* Name;
    QStringList Arguments;
    TCommandLine::TAction Action;
    QStringList Files;
};

} // namespace

// Each case is parsed with the same working folder, so relative names are resolved against it and
// ".." steps up a level: "../c.tif" from /home/user/photos becomes /home/user/c.tif.
TEST(CommandLine, ReadsFilesAndOptions) {
    using A = TCommandLine::TAction;
    const QString work = QStringLiteral("/home/user/photos");
    const std::vector<TCase> cases = {
        {"nothing", {}, A::Start, {}},
        {"files in order, relative ones from the working folder",
         {"b.jpg", "/tmp/a.png", "../c.tif"},
         A::Start,
         {"/home/user/photos/b.jpg", "/tmp/a.png", "/home/user/c.tif"}},
        {"a file manager's URL, with an escaped blank", {"file:///tmp/my%20photo.jpg"}, A::Start, {"/tmp/my photo.jpg"}},
        {"Qt's options are stepped over with their values",
         {"-platform", "offscreen", "-style=fusion", "-reverse", "x.bmp"},
         A::Start,
         {"/home/user/photos/x.bmp"}},
        {"after --, a name that looks like an option is a file", {"--", "-odd.png"}, A::Start, {"/home/user/photos/-odd.png"}},
        {"--help wins over files", {"a.jpg", "--help"}, A::ShowHelp, {}},
        {"-h", {"-h"}, A::ShowHelp, {}},
        {"--version", {"--version"}, A::ShowVersion, {}},
        {"an unknown option stops", {"--frobnicate", "a.jpg"}, A::Fail, {}},
        {"a web address stops", {"https://example.org/a.jpg"}, A::Fail, {}},
        // The batch reads its own options; pictures before --batch are its too.
        {"--batch takes the rest", {"a.jpg", "--batch", "--quality", "90", "b.jpg"}, A::Batch,
         {"/home/user/photos/a.jpg", "--quality", "90", "b.jpg"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The program's name goes first, as in argv, so the parser sees the list as the program
        // receives it; the expected results start after it.
        const TCommandLine line = ParseCommandLine(QStringList{QStringLiteral("huebrook")} + c.Arguments, work);
        EXPECT_EQ(line.Action, c.Action);
        if (c.Action == A::Start) {
            EXPECT_EQ(line.Files, c.Files);
        }
        // Pictures named before --batch are made absolute and passed on, and everything after it
        // is passed unchanged, options included; the program's own file list stays empty.
        if (c.Action == A::Batch) {
            EXPECT_EQ(line.BatchArguments, c.Files);
            EXPECT_TRUE(line.Files.isEmpty());
        }
        // Only the presence of an error text is checked, not its wording.
        if (c.Action == A::Fail) {
            EXPECT_FALSE(line.Error.isEmpty());
        }
    }
}

// The usage line must begin with the name that is passed in, and the text must name each option
// the parser acts on.
TEST(CommandLine, HelpNamesTheOptions) {
    const QString help = CommandLineHelp(QStringLiteral("huebrook"));
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: huebrook ")));
    EXPECT_TRUE(help.contains(QStringLiteral("--help")));
    EXPECT_TRUE(help.contains(QStringLiteral("--version")));
    EXPECT_TRUE(help.contains(QStringLiteral("--batch")));
}
