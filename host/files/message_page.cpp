#include "host/files/message_page.h"

#include "board/message_rules.h"
#include "board/snapshot.h"
#include "host/files/coloured_html.h"
#include "host/files/page_colours.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/cp437_text.h"
#include "records/json_text.h"

namespace tac::host {
namespace {

constexpr const char* kSecretMark = "??????????";
constexpr const char* kBuiltInHeader = "This message was sent by me:";
constexpr const char* kBuiltInLine = "Sorry, no messages... why don't you leave one?";
// The logon viewer's words for a message from another BBS.
constexpr const char* kOriginWords = "It came from another BBS: ";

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

std::vector<std::string> Utf8Lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(Cp437ToUtf8(line));
  return out;
}

// The page's style, in the colours the logon viewer shows each part in, made readable.
std::string PageStyle() {
  auto colour = [](PcColour text) { return CssColour(ReadableRgb(text, PcColour::kBlack)); };
  return "body{margin:0;background:#000;color:" + colour(PcColour::kLightGrey) +
         ";font:16px/1.25 monospace}"
         "main{max-width:80ch;margin:1.5em auto;padding:0 1em}"
         "h1{font-size:1em;margin:0 0 1em;color:" +
         colour(PcColour::kRed) + "}h1 .tac{color:" + colour(PcColour::kBlue) +
         "}h1 .board{color:" + colour(PcColour::kGreen) + "}.by{color:" + colour(PcColour::kCyan) +
         ";margin:0}.author{color:" + colour(PcColour::kLightBlue) +
         "}.state{margin:0 0 1em}"
         // Drawings keep their columns: a line is never wrapped, the block scrolls sideways.
         "pre{font:inherit;margin:0;white-space:pre;overflow-x:auto;color:" +
         colour(PcColour::kGreen) + "}pre.default{color:" + colour(PcColour::kRed) +
         "}pre.builtin{color:" + colour(PcColour::kCyan) + "}" + kBlinkStyle;
}

// What callers are shown instead of a message, said on the page.
std::string StateNote(const PublicMessage& message) {
  std::string note = message.state == MessageState::kExpired ? "The last message has expired"
                                                             : "No message has been left";
  return note + (message.defaultShown ? ": the default message is shown."
                                      : ": callers are shown no message.");
}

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
  if (message.origin) {
    out += "from another BBS: " + Cp437GlyphsToUtf8(board::OriginBbsName(*message.origin)) +
           ", MSGID " + board::MessageId(*message.origin) + "\n";
  }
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
  if (current && message.origin) {
    out += ",\"origin\":" + JsonString(ftn::FormatFtnAddress(message.origin->Address));
    out += ",\"origin_bbs\":" + JsonString(Cp437ToUtf8(message.origin->BbsName));
    out += ",\"msgid\":" + JsonString(board::MessageId(*message.origin));
  }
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
      bbs + "the message of the day</title>\n<style>" + PageStyle() +
      "</style>\n</head>\n<body>\n<main>\n"
      "<h1><span class=\"tac\">Tac</span><span class=\"board\">board</span> for Gavelin "
      "BBS!</h1>\n";
  if (!current) out += "<p class=\"state\">" + StateNote(message) + "</p>\n";
  if (current) {
    out += "<p class=\"by\">This message was sent by: <span class=\"author\">" +
           (message.secret ? std::string(kSecretMark) : HtmlText(message.author)) + "</span></p>\n";
    if (message.origin) {
      out += std::string("<p class=\"by\">") + kOriginWords + "<span class=\"author\">" +
             HtmlText(board::OriginBbsName(*message.origin)) + "</span> <span class=\"msgid\">(" +
             board::MessageId(*message.origin) + ")</span></p>\n";
    }
  } else if (message.builtInDefault) {
    out += std::string("<p class=\"by\">") + kBuiltInHeader + "</p>\n";
  }
  const std::vector<std::string>& lines = ShownLines(message);
  if (current || !lines.empty()) {
    // Each in the colour the logon viewer leaves it in: the message green, the default
    // message in the header's red, the built-in line cyan.
    const PcColour colour = current                  ? PcColour::kGreen
                            : message.builtInDefault ? PcColour::kCyan
                                                     : PcColour::kRed;
    out += current                  ? "<pre class=\"message\">"
           : message.builtInDefault ? "<pre class=\"message default builtin\">"
                                    : "<pre class=\"message default\">";
    out += ColouredHtml(lines, colour);
    out += "</pre>\n";
  }
  out += "</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace tac::host
