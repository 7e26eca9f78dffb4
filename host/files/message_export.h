#pragma once
// The message's page and JSON beside a BBS's web site: read from a Tacboard directory
// (the board's snapshot, read-only where gvhost may not write) and written atomically,
// so a web server serving the file never sends half of one.
#include <optional>
#include <string>

#include "host/files/message_page.h"

namespace tac::host {

enum class MessageFormat { kText, kJson, kHtml };

// "text", "json" or "html".
std::optional<MessageFormat> ParseMessageFormat(const std::string& name);

std::string RenderMessage(const PublicMessage& message, MessageFormat format);

// The message in `tacboardDir` as callers see it now. An interrupted change is finished
// first where gvhost may write there; where it may not, such a change is a HostError, as
// the files are then half of one message and half of another.
PublicMessage ReadPublicMessage(const std::string& tacboardDir);

// Makes `path` hold `bytes`: a new file beside it, flushed and renamed into place,
// readable by all (a web server). Others may write a web site's directory, so the last
// part of `path` is never followed: a symbolic link, a FIFO or anything but a plain file
// by that name is a HostError, and nothing is written. Throws a Failure when the writing
// fails.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// The files `gvhost door` and `gvhost telnet` keep up to date (absolute paths; empty:
// not kept).
struct MessageExports {
  std::string Html;
  std::string Json;
  bool any() const { return !Html.empty() || !Json.empty(); }
};

// Writes the exports of the message in `tacboardDir` as it is now, each as
// WriteFileAtomically does; a file that already holds the same bytes is left alone, and
// one that cannot be written leaves the other written (a HostError tells of both).
// Writers of one directory take turns (a lock on the directory the path names, not on one
// a link leads to), each reading the message afresh, so the last one leaves the newest
// message.
void WriteMessageExports(const std::string& tacboardDir, const MessageExports& exports);

}  // namespace tac::host
