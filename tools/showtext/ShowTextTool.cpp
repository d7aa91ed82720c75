// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/showtext/ShowTextTool.h"

#include "platform/FileStream.h"
#include "tools/showtext/ShowText.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string_view>

namespace {

constexpr std::string_view ProgramName = "huebrook-showtext";
constexpr std::string_view Usage =
    "usage: huebrook-showtext to-shw <in.txt> <out.shw> | to-text <in.shw> [out.txt] | check <in.txt>";

// A file larger than size_t can hold fails rather than being truncated. An empty file skips Read
// and gives an empty vector. bytes changes only on success.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    platform::TFileReadStream stream(path);
    if (!stream.IsOpen() || stream.Size() > std::numeric_limits<std::size_t>::max())
        return false;
    std::vector<uint8_t> data(std::size_t(stream.Size()));
    if (!data.empty() && !stream.Read(data.data(), data.size()))
        return false;
    bytes = std::move(data);
    return true;
}

// The build reads these files while other steps may look at them: a file
// that is there is always complete.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
    // Because of &&, Commit runs only when opening and writing succeeded, and the target is
    // replaced only when Commit runs.
    platform::TAtomicFileWriteStream stream(path);
    return stream.IsOpen() && stream.Write(data, size) && stream.Commit();
}

// Returns ShowTextToolFailed so callers can return the printed failure in one statement.
int Fail(std::ostream& err, std::string_view subject, std::string_view message) {
    err << ProgramName << ": " << subject << ": " << message << '\n';
    return ShowTextToolFailed;
}

int UsageFailure(std::ostream& err) {
    err << Usage << '\n';
    return ShowTextToolUsage;
}

// Reads a text file and makes the example's bytes, checked both ways.
int BytesOfTextFile(const std::string& path, std::vector<uint8_t>& bytes, std::ostream& err) {
    std::vector<uint8_t> text;
    if (!ReadWholeFile(path, text))
        return Fail(err, path, "cannot read the file");
    std::string error;
    // The file's bytes are read as text unchanged; ShowBytesFromText handles the byte order mark,
    // line ends and UTF-8 checks.
    if (!ShowBytesFromText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), bytes,
                           error))
        return Fail(err, path, error);
    return 0;
}

int ToShw(const std::string& input, const std::string& output, std::ostream& err) {
    std::vector<uint8_t> bytes;
    if (const int status = BytesOfTextFile(input, bytes, err); status != 0)
        return status;
    if (!WriteWholeFile(output, bytes.data(), bytes.size()))
        return Fail(err, output, "cannot write the file");
    return 0;
}

int ToText(const std::string& input, const std::string* output, std::ostream& out, std::ostream& err) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(input, bytes))
        return Fail(err, input, "cannot read the file");
    std::string text;
    std::string error;
    if (!ShowTextFromBytes(bytes, text, error))
        return Fail(err, input, error);
    // With an output path the text goes to that file and nothing goes to out.
    if (output != nullptr) {
        if (!WriteWholeFile(*output, text.data(), text.size()))
            return Fail(err, *output, "cannot write the file");
        return 0;
    }
    out << text;
    // Flushing before the state test makes a failed write to standard output show up as a failure
    // rather than a zero status.
    out.flush();
    if (!out)
        return Fail(err, "standard output", "cannot write the text");
    return 0;
}

int Check(const std::string& input, std::ostream& err) {
    std::vector<uint8_t> bytes;
    // Runs the same checked conversion as to-shw and discards the bytes, so only the status and
    // messages come out.
    return BytesOfTextFile(input, bytes, err);
}

} // namespace

int RunShowTextTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // Help counts only as the sole argument: "-h" followed by anything else falls through to the
    // usage failure.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << Usage << '\n';
        return 0;
    }
    if (arguments.empty())
        return UsageFailure(err);
    const std::string& command = arguments[0];
    if (command == "to-shw" && arguments.size() == 3)
        return ToShw(arguments[1], arguments[2], err);
    if (command == "to-text" && (arguments.size() == 2 || arguments.size() == 3))
        return ToText(arguments[1], arguments.size() == 3 ? &arguments[2] : nullptr, out, err);
    if (command == "check" && arguments.size() == 2)
        return Check(arguments[1], err);
    // An unknown command, or a wrong argument count for a known one, prints the usage to err and
    // returns ShowTextToolUsage.
    return UsageFailure(err);
}
