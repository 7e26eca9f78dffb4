#pragma once
// `gvhost telnet`: a small telnet door server for trying Tacboard without a BBS. Each
// connection is a call of its own in a process of its own: the lowest free node, a
// full logon (the viewer, then the door) with the connection as the caller's line.
#include <optional>
#include <string>
#include <vector>

#include "host/call/logon.h"
#include "host/files/door_info_file.h"
#include "host/files/message_export.h"
#include "records/file_descriptor.h"
#include "transport/endpoint.h"

namespace tac::host {

// The niceness a call adds to the server's unless the sysop says otherwise: the most, as a
// smaller one leaves the server waiting behind a second's doors (5 and 10 still let a
// caller wait 20 to 40 ms for the opening with a thousand calls on four CPUs).
constexpr int kDefaultCallNiceness = 19;

struct TelnetServerOptions {
  transport::Endpoint Address;
  std::string TacboardDir = ".";
  std::string BinDir;
  CallerDetails Caller;  // every call's caller; Node is the node the call gets
  int Nodes = 4;         // calls at once; one more is told to try again later
  // Connections at once, from accept to hang-up (the name prompt included), and from one
  // address: one more is told the line is busy and closed at once.
  int MaxCallers = 8;
  int MaxPerAddress = 4;
  bool AddCaller = true;  // the caller joins the user index when it lacks them
  bool AskName = false;   // each caller is asked for their name instead
  CallerCharset Charset = CallerCharset::kAuto;
  // Whether a caller's showing of the message counts; a caller asked for a name always
  // counts, as a user of their own.
  bool CountShowings = true;
  MessageExports Exports;  // rewritten after each call
  // How much lower than the server's a call's scheduling priority is (its niceness,
  // added), and so its viewer's and door's. Calls' programs tend to start together (their
  // pauses end on the same whole second); while they fill every CPU the server still
  // answers a new caller at once. Below that load the niceness changes nothing for them.
  int CallNiceness = kDefaultCallNiceness;
};

// Listens on options.Address (or takes callers from `listeners`, the sockets systemd
// passed, when there are any), says where on standard output, and serves callers until a
// hang-up signal (SIGTERM, SIGINT, SIGHUP), which ends every call still running. Returns
// the exit status; throws a TransportError when it cannot listen.
int RunTelnetServer(const TelnetServerOptions& options, std::vector<FileDescriptor> listeners = {});

// The node a server gives a call: the lowest its own table of calls shows free (0 when
// all are busy).
struct GivenNode {
  int Number = 0;
};

// One call on a connection already taken (inetd, or a socket unit with Accept=yes), in
// this process; returns the exit status. Without `given`, the call takes the lowest
// node no other logon holds, preparing each it tries.
int ServeTelnetCall(const TelnetServerOptions& options, FileDescriptor socket,
                    std::optional<GivenNode> given = std::nullopt);

}  // namespace tac::host
