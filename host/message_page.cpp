#include "host/message_page.h"

#include <cstdio>

#include "board/message_rules.h"
#include "board/snapshot.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/cp437_text.h"
#include "records/json_text.h"

namespace tac::host {
namespace {

constexpr const char* kSecretMark = "??????????";
constexpr const char* kBuiltInHeader = "This message was sent by me:";
constexpr const char* kBuiltInLine = "Sorry, no messages... why don't you leave one?";

// The lines a caller is shown at logon.
const std::vector<std::string>& ShownLines(const PublicMessage& message) {
  return message.state == MessageState::kCurrent ? message.lines : message.defaultLines;
}

std::string_view StateName(MessageState state) {
  switch (state) {
    case MessageState::kCurrent:
      return "current";
    case MessageState::kExpired:
      return "expired";
    case MessageState::kNone:
      break;
  }
  return "none";
}

// Caller text for the page: letters, digits and blanks as they are, every other
// character as a numeric reference, so nothing in it can be read as markup; the control
// bytes as the PC screen draws them.
std::string HtmlText(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
      out.push_back(c);
    } else {
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(Cp437Glyph(byte)));
      out += reference;
    }
  }
  return out;
}

std::vector<std::string> Utf8Lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(Cp437ToUtf8(line));
  return out;
}

constexpr const char* kPageStyle =
    "body{margin:0;background:#000;color:#aaa;font:16px/1.25 monospace}"
    "main{max-width:44em;margin:1.5em auto;padding:0 1em}"
    "h1{font-size:1em;margin:0 0 1em;color:#a00}h1 .tac{color:#00a}h1 .board{color:#0a0}"
    ".by{color:#0aa;margin:0}.author{color:#55f}"
    "pre{font:inherit;margin:0;white-space:pre-wrap;color:#0a0}pre.default{color:#a00}";

}  // namespace

PublicMessage ViewMessage(const ConfigRecord& config, const StatusRecord& status,
                          const std::vector<std::string>& text,
                          const std::optional<std::vector<std::string>>& dft) {
  PublicMessage message;
  message.bbsName = TrimTrailingBlanks(std::string(config.BbsName.c_str()));
  message.showLimit = config.ShowLimit;
  message.defaultShown = DefaultMessageShown(config);
  if (message.defaultShown) {
    if (dft) {
      message.defaultLines = *dft;
    } else {
      message.builtInDefault = true;
      message.defaultLines = {kBuiltInLine};
    }
  }
  if (!board::HoldsMessage(status)) return message;
  // Current exactly when the logon viewer shows it rather than the default message.
  message.state =
      board::HoldsCurrentMessage(status) ? MessageState::kCurrent : MessageState::kExpired;
  message.secret = !board::ShowsAuthor(status);
  if (!message.secret) message.author = TrimTrailingBlanks(std::string(status.Author.c_str()));
  message.lines = text;
  message.timesShown = status.TimesShown;
  return message;
}

std::string MessageText(const PublicMessage& message) {
  auto indented = [](const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "  " + Cp437GlyphsToUtf8(line) + "\n";
    return out;
  };
  // What callers get instead of a message: the default message's lines as the logon
  // viewer shows them, or nothing when the configuration shows no default.
  const std::string instead = message.defaultShown ? ": the default message is shown\n"
                                                   : ": callers are shown no message\n";
  std::vector<std::string> defaultLines = message.defaultLines;
  if (message.builtInDefault) defaultLines.insert(defaultLines.begin(), kBuiltInHeader);
  if (message.state == MessageState::kNone) return "none" + instead + indented(defaultLines);
  std::string out;
  if (message.state == MessageState::kCurrent) {
    out = "current, shown " + std::to_string(message.timesShown) + " of " +
          std::to_string(message.showLimit + 1) + " times\n";
  } else {
    out = "expired after " + std::to_string(message.timesShown) + " showings" + instead;
  }
  out += "sent by: " +
         (message.secret ? std::string(kSecretMark) + " (secret)"
                         : Cp437GlyphsToUtf8(message.author)) +
         "\n";
  out += indented(message.lines);
  if (message.state == MessageState::kExpired && message.defaultShown) {
    out += "default message:\n" + indented(defaultLines);
  }
  return out;
}

std::string MessageJson(const PublicMessage& message) {
  const bool current = message.state == MessageState::kCurrent;
  std::string out = "{\"state\":" + JsonString(StateName(message.state));
  out += ",\"author\":" + (current && !message.secret ? JsonString(Cp437ToUtf8(message.author))
                                                      : std::string("null"));
  out += ",\"secret\":" + std::string(current && message.secret ? "true" : "false");
  out += ",\"lines\":" + JsonStringArray(Utf8Lines(ShownLines(message)));
  out += ",\"default\":" + std::string(!current && message.defaultShown ? "true" : "false");
  out += ",\"showings\":" +
         std::to_string(message.state == MessageState::kNone ? 0 : message.timesShown);
  out += ",\"show_limit\":" + std::to_string(message.showLimit);
  out += ",\"bbs\":" + JsonString(Cp437ToUtf8(message.bbsName));
  out += "}\n";
  return out;
}

std::string MessageHtml(const PublicMessage& message) {
  const bool current = message.state == MessageState::kCurrent;
  const std::string bbs = message.bbsName.empty() ? "" : HtmlText(message.bbsName) + ": ";
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      bbs + "the message of the day</title>\n<style>" + kPageStyle +
      "</style>\n</head>\n<body>\n<main>\n"
      "<h1><span class=\"tac\">Tac</span><span class=\"board\">board</span> for Gavelin "
      "BBS!</h1>\n";
  if (current) {
    out += "<p class=\"by\">This message was sent by: <span class=\"author\">" +
           (message.secret ? std::string(kSecretMark) : HtmlText(message.author)) + "</span></p>\n";
  } else if (message.builtInDefault) {
    out += std::string("<p class=\"by\">") + kBuiltInHeader + "</p>\n";
  }
  const std::vector<std::string>& lines = ShownLines(message);
  if (current || !lines.empty()) {
    out += current ? "<pre class=\"message\">" : "<pre class=\"message default\">";
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += "\n";
      out += HtmlText(lines[i]);
    }
    out += "</pre>\n";
  }
  out += "</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace tac::host
