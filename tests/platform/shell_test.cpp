// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One address, and whether ShellOpen should hand it to the desktop.
struct TAddressCase {
    const char* Address;
    bool Passed;
};

class ShellAddress : public testing::TestWithParam<TAddressCase> {};

TEST_P(ShellAddress, OnlyPagesAndMailAddressesReachTheDesktop) {
    std::vector<QUrl> opened;
    // The handler records every address it is given and reports success, so the test sees both the
    // answer and what got through.
    const platform::TScopedShellHandler handler([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const QUrl address(QString::fromUtf8(GetParam().Address));
    EXPECT_EQ(platform::ShellOpen(address), GetParam().Passed);
    // A refused address never reaches the handler; a passed one reaches it once and unchanged.
    EXPECT_EQ(opened.size(), GetParam().Passed ? 1u : 0u);
    if (!opened.empty()) {
        EXPECT_EQ(opened.front(), address);
    }
}

// Passed: web pages with a host, mail with an address, and absolute file addresses. Refused:
// empty, relative or hostless addresses, an empty mailto, other schemes, and a file address
// without an absolute path.
INSTANTIATE_TEST_SUITE_P(Addresses, ShellAddress,
                         testing::Values(TAddressCase{"https://huebrook.quillfen.org", true},
                                         TAddressCase{"http://example.org/page?x=1", true},
                                         TAddressCase{"mailto:huebrook@quillfen.org", true},
                                         TAddressCase{"file:///usr/share/doc/index.html", true},
                                         TAddressCase{"", false},
                                         TAddressCase{"huebrook.quillfen.org", false}, // relative
                                         TAddressCase{"https://", false},              // no host
                                         TAddressCase{"mailto:", false},
                                         TAddressCase{"javascript:alert(1)", false},
                                         TAddressCase{"ftp://example.org/file", false},
                                         TAddressCase{"smb://server/share/program.exe", false},
                                         TAddressCase{"file:relative/page.html", false}));

// Handlers nest: the inner one takes over while it lives, and the outer one returns when it ends.
TEST(Shell, HandlerAnswerAndRestore) {
    int firstCalls = 0;
    const QUrl page(QStringLiteral("https://huebrook.quillfen.org"));
    {
        const platform::TScopedShellHandler outer([&firstCalls](const QUrl&) {
            ++firstCalls;
            return false;
        });
        // The desktop's refusal reaches the caller.
        EXPECT_FALSE(platform::ShellOpen(page));
        {
            const platform::TScopedShellHandler inner([](const QUrl&) { return true; });
            EXPECT_TRUE(platform::ShellOpen(page));
        }
        EXPECT_FALSE(platform::ShellOpen(page));
    }
    // The outer handler got the first and third calls; the inner one took the second.
    EXPECT_EQ(firstCalls, 2);
    // No handler and no GUI application: nothing can be opened, and nothing
    // is started.
    EXPECT_FALSE(platform::ShellOpen(page));
}

} // namespace
