/*
 * Prints the open file to a text file through the Ctrl+P dialog and turns the dump back into
 * offsets and bytes for comparison. A test calls PrintTo, then Lines, which checks and skips the
 * header that Header builds, and passes the result to Bytes. Lines depends on the fixed columns of
 * the dump.
 */
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "support/editor_fixture.h"

// Printing to a file on the memory console, and reading the dump back.

struct DumpLine {
    // The number printed in the first eight columns, read as hex.
    file_offset offset;
    std::vector<uint8_t> bytes;
    std::string chars;
};

class Print : public EditorTest {
  protected:
    // Ctrl+P with the destination field emptied and name typed, then the chosen key.
    void PrintTo(const std::string& name, uint16_t choice,
                 std::initializer_list<uint16_t> after = {}) {
        // Clears up to 30 characters of preset text. All keys are queued before Ctrl+P is pressed,
        // because the dialog reads them during that call.
        for (int i = 0; i < 30; ++i) memdev::queue_key(key::backspace);
        memdev::queue_text(name.c_str());
        memdev::queue_key(choice);
        for (uint16_t k : after) memdev::queue_key(k);
        Press(key::ctrl_p);
    }
    std::string Header() {
        std::string h;
        for (const std::string& line : ed->InfoLines()) h += "       " + line + "\r\n";
        // The name is fixed, so the header matches only a file opened as data.bin.
        return h + "\r\n          data.bin\r\n\r\n";
    }
    std::string Printed(const std::string& name = "out.txt") const {
        std::vector<uint8_t> b = read_file(dir->file(name));
        return std::string(b.begin(), b.end());
    }
    // The dump lines after the header, each checked for its CR LF.
    std::vector<DumpLine> Lines(const std::string& name = "out.txt") {
        std::string text = Printed(name);
        const std::string header = Header();
        EXPECT_EQ(text.compare(0, header.size(), header), 0) << "the header comes first";
        std::vector<DumpLine> lines;
        size_t at = header.size();
        while (at < text.size()) {
            size_t end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
            // Without this break, npos + 2 would wrap to 1 and the loop would start over near the
            // beginning of the text.
            if (end == std::string::npos) break;
            std::string line = text.substr(at, end - at);
            at = end + 2;
            DumpLine d;
            d.offset =
                static_cast<file_offset>(std::strtoul(line.substr(0, 8).c_str(), nullptr, 16));
            for (int i = 0; i < 16; ++i) {
                // Bytes start at column 10, three columns apart, with one extra blank before the
                // ninth: byte 7 is at 31, byte 8 at 35 and byte 15 at 56.
                size_t p = 10 + 3 * static_cast<size_t>(i) + (i >= 8 ? 1 : 0);
                // A blank in place of a digit ends the bytes of a short line; its characters are
                // still taken from column 60.
                if (line[p] == ' ') break;
                d.bytes.push_back(
                    static_cast<uint8_t>(std::strtoul(line.substr(p, 2).c_str(), nullptr, 16)));
            }
            d.chars = line.size() > 60 ? line.substr(60) : "";
            lines.push_back(d);
        }
        return lines;
    }
    // Checks offsets 16 apart from the range's start and returns the bytes shown.
    std::vector<uint8_t> Bytes(const std::vector<DumpLine>& lines, file_offset from) {
        std::vector<uint8_t> all;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].offset, from + 16 * i) << "line " << i;
            // Only the last line may be short: 40 bytes give lines of 16, 16 and 8. An empty list
            // passes and returns no bytes, so the caller has to check for that.
            if (i + 1 < lines.size()) {
                EXPECT_EQ(lines[i].bytes.size(), 16u) << "line " << i;
            }
            all.insert(all.end(), lines[i].bytes.begin(), lines[i].bytes.end());
        }
        return all;
    }
};

inline std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> b(n);
    // Values wrap after 255, so b[256] is 0 again.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}
