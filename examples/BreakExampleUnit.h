// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question Escape asks while an example plays: stop it, or let it go on.

// True for "Break", false for "Continue" (also when the box is closed).
[[nodiscard]] bool AskBreakExample();
