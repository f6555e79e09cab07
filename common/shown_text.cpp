#include "shown_text.h"

namespace kx {

namespace {

// The length of the valid UTF-8 sequence of more than one byte at the
// start of `s`; 0 when there is none.
std::size_t utf8Sequence(std::string_view s) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(0);
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    else return 0;  // ASCII, or a byte that cannot lead
    // No longer form than needed, no surrogate, nothing beyond U+10FFFF.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
    if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return n;
}

// True for the valid sequence `s` of `n` bytes that encodes a C1 control
// (U+0080 to U+009F) or a mark that reorders text (U+202A to U+202E,
// U+2066 to U+2069).
bool controlSequence(std::string_view s, std::size_t n) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (n == 2) return byte(0) == 0xC2 && byte(1) <= 0x9F;
    if (n != 3 || byte(0) != 0xE2) return false;
    if (byte(1) == 0x80) return byte(2) >= 0xAA && byte(2) <= 0xAE;
    if (byte(1) == 0x81) return byte(2) >= 0xA6 && byte(2) <= 0xA9;
    return false;
}

// True when no byte of `s` needs a look: printable ASCII and tabs only.
bool plainAscii(std::string_view s) {
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b >= 0x7F) return false;
    }
    return true;
}

}  // namespace

TextPiece firstPiece(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead >= 0x20 && lead < 0x7F) return {PieceKind::Printable, 1};
    if (lead == '\t') return {PieceKind::Tab, 1};
    if (lead < 0x80) return {PieceKind::Control, 1};  // C0 and DEL
    if (const std::size_t n = utf8Sequence(text))
        return {controlSequence(text, n) ? PieceKind::Control : PieceKind::Printable, n};
    return {lead <= 0x9F ? PieceKind::Control : PieceKind::Stray, 1};
}

void appendShown(std::string& out, std::string_view text) {
    if (plainAscii(text)) {
        out.append(text);
        return;
    }
    while (!text.empty()) {
        const TextPiece piece = firstPiece(text);
        if (piece.kind == PieceKind::Control) {
            out.append(piece.length, '?');
        } else {
            out.append(text.substr(0, piece.length));
        }
        text.remove_prefix(piece.length);
    }
}

}  // namespace kx
