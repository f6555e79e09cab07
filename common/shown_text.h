// What the bytes of a text from a data file or an answer are, when a line
// shows them: printable characters (ASCII and every character of valid
// UTF-8 that is neither a control nor a mark that reorders text), tabs,
// controls that would act on a terminal, and stray bytes that are not
// UTF-8.  One classification serves every place that shows such a text:
// the lines written through layouts (a control shown as '?', one for one
// byte, so that a fixed layout keeps its columns) and the error stop's
// report (every byte that is not printable shown as \xNN).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

enum class PieceKind : std::uint8_t {
    // A printable ASCII character (0x20 to 0x7E), or the UTF-8 form of a
    // character that is not a control (é, ß, €, a CJK letter, U+00A0).
    Printable,
    // 0x09: moves the cursor and nothing else.
    Tab,
    // What a terminal acts on: 0x00 to 0x1F other than the tab, DEL (0x7F),
    // the UTF-8 form of a C1 control (U+0080 to U+009F, C2 80 to C2 9F) and
    // of a mark that makes text read in another direction (U+202A to
    // U+202E, U+2066 to U+2069), and a byte 0x80 to 0x9F that is not part
    // of a valid UTF-8 sequence, which a terminal that reads one byte a
    // character takes as a C1 control (0x9B opens an escape sequence there).
    Control,
    // A byte 0xA0 to 0xFF, or an impossible lead byte, that is not part of
    // a valid UTF-8 sequence: a letter in the single-byte sets of older
    // systems (0xE9 is é in Latin-1), a replacement mark on a UTF-8
    // terminal; no terminal acts on it.
    Stray,
};

// The piece that a text starts with: its kind and its length in bytes (a
// valid UTF-8 sequence whole, otherwise one byte).  `text` is not empty.
struct TextPiece {
    PieceKind kind;
    std::size_t length;
};
TextPiece firstPiece(std::string_view text);

// Appends the text as a line shows it: every byte of a control '?', every
// other byte as it is (UTF-8 letters, tabs and stray bytes included).
void appendShown(std::string& out, std::string_view text);

}  // namespace kx
