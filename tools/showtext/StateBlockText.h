// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of an example's state block. The main window writes the block as
// its working parameters, its colour collection and its gamma list, one after
// the other; the text names the parameters that differ from the defaults and
// lists the colours and gammas. A block that these fields cannot give back
// byte for byte (reserved bytes set, a collection from another writer, bytes
// after the gamma list, a damaged block) is written as hex instead, so that
// every block survives the text form unchanged.

#include "tools/showtext/ShowTextSyntax.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Appends "state empty", a "state" block of fields, or a "state-hex" block,
// each line ending with '\n' and the lines inside a block indented by two.
void AppendStateText(const std::vector<uint8_t>& block, std::string& out);

// The block that the statements between "state" and "end" describe. The line
// of "state" itself is named when something is missing.
[[nodiscard]] bool StateBlockFromFields(std::span<const TShowTextStatement> fields, int stateLine,
                                        std::vector<uint8_t>& block, std::string& error);
// The block that the hex lines between "state-hex" and "end" hold.
[[nodiscard]] bool StateBlockFromHex(std::span<const TShowTextStatement> lines, std::vector<uint8_t>& block,
                                     std::string& error);

// Words that start statements outside the state block. Met inside it, they
// mean that its "end" is missing, and the message says so.
bool IsTopLevelKeyword(std::string_view word);
