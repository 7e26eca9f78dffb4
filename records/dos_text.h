#pragma once
// DOS text files: lines end with CR LF when written; when read, CR LF, LF and a lone CR
// all end a line, a last line without an end still counts, and a Ctrl-Z (the DOS
// end-of-file mark) ends the text.
#include <string>
#include <string_view>
#include <vector>

namespace tac {

std::vector<std::string> SplitDosLines(std::string_view bytes);

// `text` without the UTF-8 byte-order mark that some editors put at its start.
std::string_view WithoutByteOrderMark(std::string_view text);

// Every line of the file, byte for byte as it was written; throws a Failure when it
// cannot be opened or read.
std::vector<std::string> ReadDosTextFile(std::string_view dosName);

// Every line of a file written outside the programs (the sysop's default message, a BBS's
// drop file): as ReadDosTextFile, with the byte-order mark some editors put at its start
// left out (as a character it would show as "?"). Not for the files the programs write: a
// message a caller begins with the same three CP437 bytes keeps them.
std::vector<std::string> ReadEditedTextFile(std::string_view dosName);

// The file's lines, each followed by CR LF.
std::string JoinDosLines(const std::vector<std::string>& lines);

// Creates the file afresh (an old one is replaced) holding these lines.
void WriteDosTextFile(std::string_view dosName, const std::vector<std::string>& lines);

// Appends the lines at the end of the file, creating it when missing; the file is
// closed (and the close checked) before this returns.
void AppendDosTextFile(std::string_view dosName, const std::vector<std::string>& lines);

// Writes the whole of `bytes` to an open descriptor; throws a Failure naming `path`.
void WriteAll(int fd, std::string_view bytes, const std::string& path);

}  // namespace tac
