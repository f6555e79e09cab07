// How the bytes of a text from a data file or an answer are shown: in a
// line written through a layout (a control '?', one for one byte) and in
// the error stop's report (every byte that is not printable \xNN), both
// from the one classification of bytes.
#include <gtest/gtest.h>

#include <string>

#include "errorstop.h"
#include "free_write.h"
#include "layout.h"

namespace kx {
namespace {

// The text as a line written through the layout "(A)" shows it, without
// the line's CR LF.
std::string inLine(const std::string& text) {
    std::string out;
    const Value v(text);
    Layout("(A)").render(&v, 1, out);
    return out.substr(0, out.size() - 2);
}

// Each row: the bytes, what a line shows, what the report shows.  Every
// control is as many '?' as it has bytes; everything else in a line is
// the byte itself.
TEST(ShownText, EachKindOfByteInALineAndInTheReport) {
    const struct {
        const char* what;
        std::string bytes, line, report;
    } cases[] = {
        {"printable ASCII", "Pond survey ~ 1.5E3", "Pond survey ~ 1.5E3", "Pond survey ~ 1.5E3"},
        {"C0 controls", std::string("\0\x01\x07\x1b\x1f", 5), "?????", "\\x00\\x01\\x07\\x1b\\x1f"},
        {"CR and LF", "a\rb\nc", "a?b?c", "a\\x0db\\x0ac"},
        {"a terminal's title sequence", "ti\x1b]0;pwn\a\x1b[2J", "ti?]0;pwn??[2J",
         "ti\\x1b]0;pwn\\x07\\x1b[2J"},
        {"tab", "a\tb", "a\tb", "a\\x09b"},
        {"DEL", "a\x7f" "b", "a?b", "a\\x7fb"},
        // C1 controls in UTF-8, U+0080 to U+009F; U+00A0 is the first
        // printable character after them.
        {"U+0080", "\xc2\x80", "??", "\\xc2\\x80"},
        {"U+009B", "od\xc2\x9bx", "od??x", "od\\xc2\\x9bx"},
        {"U+009F", "\xc2\x9f", "??", "\\xc2\\x9f"},
        {"U+00A0", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
        // The marks that reorder text: U+202A to U+202E and U+2066 to
        // U+2069; their neighbours are printable.
        {"U+202A", "\xe2\x80\xaa", "???", "\\xe2\\x80\\xaa"},
        {"U+202B", "\xe2\x80\xab", "???", "\\xe2\\x80\\xab"},
        {"U+202C", "\xe2\x80\xac", "???", "\\xe2\\x80\\xac"},
        {"U+202D", "\xe2\x80\xad", "???", "\\xe2\\x80\\xad"},
        {"U+202E", "txt.\xe2\x80\xae" "exe", "txt.???exe", "txt.\\xe2\\x80\\xaeexe"},
        {"U+2066", "\xe2\x81\xa6", "???", "\\xe2\\x81\\xa6"},
        {"U+2067", "\xe2\x81\xa7", "???", "\\xe2\\x81\\xa7"},
        {"U+2068", "\xe2\x81\xa8", "???", "\\xe2\\x81\\xa8"},
        {"U+2069", "\xe2\x81\xa9", "???", "\\xe2\\x81\\xa9"},
        {"U+2029", "\xe2\x80\xa9", "\xe2\x80\xa9", "\xe2\x80\xa9"},
        {"U+202F", "\xe2\x80\xaf", "\xe2\x80\xaf", "\xe2\x80\xaf"},
        {"U+2065", "\xe2\x81\xa5", "\xe2\x81\xa5", "\xe2\x81\xa5"},
        {"U+206A", "\xe2\x81\xaa", "\xe2\x81\xaa", "\xe2\x81\xaa"},
        // Letters of UTF-8 stay as they are: é, ü, ß, €, two CJK letters,
        // a character of four bytes.
        {"UTF-8 letters", "\xc3\xa9\xc3\xbc\xc3\x9f \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
         "\xc3\xa9\xc3\xbc\xc3\x9f \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
         "\xc3\xa9\xc3\xbc\xc3\x9f \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
        // Bytes outside valid UTF-8 stay in a line as they are (0xE9 is é
        // in Latin-1), except 0x80 to 0x9F, which a terminal that reads one
        // byte a character takes as C1 controls (0x9B opens an escape
        // sequence); the report shows them all escaped.
        {"Latin-1 letters", "donn\xe9" "es \xff", "donn\xe9" "es \xff", "donn\\xe9es \\xff"},
        {"single bytes 0x80 to 0x9F", "\x9b[2J \x80 \x9f", "?[2J ? ?", "\\x9b[2J \\x80 \\x9f"},
        {"a lone 0xA0 and 0xBF", "\xa0 \xbf", "\xa0 \xbf", "\\xa0 \\xbf"},
        {"longer form than needed", "\xc0\xaf \xc1\x9b", "\xc0\xaf \xc1?", "\\xc0\\xaf \\xc1\\x9b"},
        {"a mark cut short", "\xe2\x80 \xe2\x80", "\xe2? \xe2?", "\\xe2\\x80 \\xe2\\x80"},
        {"a surrogate", "\xed\xa0\x80", "\xed\xa0?", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\xf4???", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inLine(c.bytes), c.line) << c.what;
        EXPECT_EQ(inLine(c.bytes).size(), c.bytes.size()) << c.what;
        EXPECT_EQ(shownInReport(c.bytes), c.report) << c.what;
    }
}

// A text value goes through an A field, and a free-form write's text, with
// its controls shown as '?': the field keeps its width, and what follows
// it stays in its column.
TEST(ShownText, TextFieldsKeepTheirWidths) {
    const struct {
        const char* layout;
        std::string value, want;
    } cases[] = {
        {"(' Data: ',A,'  #')", "ti\x1b]0;pwn\a\x1b[2J      ", " Data: ti?]0;pwn??[2J        #\r\n"},
        {"(A8,'|')", "a\x1b" "b", "     a?b|\r\n"},
        {"(A4,'|')", "\xe2\x80\xae" "abc", "???a|\r\n"},
        {"(A3,'|')", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t|\r\n"},
        {"(A,'|')", "\xc3\xa9t\xc3\xa9\t.", "\xc3\xa9t\xc3\xa9\t.|\r\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        const Value v(c.value);
        Layout(c.layout).render(&v, 1, out);
        EXPECT_EQ(out, c.want) << c.layout;
    }
    std::string text;
    freeText(text, "od\x1b[31mx.dat", 3);
    EXPECT_EQ(text, "od?[31mx.dat           3\r\n");
}

}  // namespace
}  // namespace kx
