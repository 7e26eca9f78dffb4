#include "host/commands/commands.h"

namespace tac::host {

const char* const kUsage =
    R"(gvhost: a stand-in for the Gavelin host BBS, for Tacboard: keeps its user index,
writes its door files and runs a logon, a Linux BBS's door or a small telnet server.

Usage:
  gvhost users add [--dir DIR] [--] NAME...
      Append users to DIR/GVUSERS.PTR (31-byte records; record n is user n).
      Names that begin with - go after --.
  gvhost users list [--dir DIR]
      Print every user's number and name.
  gvhost doorinfo [OPTIONS] [FILE]
      Write the 21-line door information file (default GVDOORS.DAT).
  gvhost callers [--ansi | --no-ansi] [--local] [--node N] [FILE]
      Write the caller file for the logon viewer (default callers.tmp).
  gvhost logon [--dir DIR] [--remote] [OPTIONS]
      Run a logon in DIR: tacshowr, then gvtacbrd GVDOORS.DAT. Without --remote the
      caller sits at this terminal as the local user. With --remote the caller is this
      terminal on the far end of a pty linked as COMn in DIR; the door's local screen
      goes to DIR/node-local.log (or --log FILE). Ctrl-] hangs up.
  gvhost door --dropfile PATH [--run viewer|door|both] [--connect HOST:PORT] [--raw]
              [--alias] [--time-left MINUTES] [--nodes N] [--node-dir DIR] [--dir DIR]
              [--bin DIR]
      Run as a door under a Linux BBS: read DOOR32.SYS or DOOR.SYS, write the Gavelin
      files and run a remote logon with the caller on the socket DOOR32.SYS hands over
      (connection type 2), on a telnet connection to HOST:PORT (--connect), or else on
      standard input and output. With --raw the socket handed over, or the connection
      to HOST:PORT, carries the caller's bytes as they are (the BBS does the telnet).
      --run viewer is the logon part alone (the logon
      viewer, then the caller's telegrams: run it at logon); --run door the door
      alone (from a menu; it counts no showing); both (the default) runs the two.
      The caller's name is DOOR.SYS line 10 or DOOR32.SYS line 7; --alias takes
      DOOR.SYS line 36 instead. The time left is DOOR32.SYS line 9 in minutes (in
      seconds when line 4 names WWIV); --time-left MINUTES stands for it.
      The call runs in DIR/nodes/N (N: the drop file's node,
      1 to --nodes, default 250), so callers on different nodes are served at once;
      a caller the user index lacks is added (--no-add-caller: not). The caller
      hanging up, SIGHUP or SIGTERM drops the line. Each call's start, end and
      errors go to syslog (as gvhost) and, with the local screen's text, to
      NODE-DIR/tacboard-calls.log (NODE-DIR made when missing); never to standard
      error, which a BBS may show the caller (--log-stderr: there too, for a test).
      A call that cannot be served tells the caller only that Tacboard is not
      available, and gvhost ends with status 1.
  gvhost telnet --listen [ADDRESS:]PORT [--dir DIR] [--nodes N] [OPTIONS]
      A small telnet door server for trying Tacboard without a BBS, on 127.0.0.1
      unless ADDRESS says otherwise (0.0.0.0 for every address). Each connection is
      a full logon on the lowest free node, DIR/nodes/1 to N (default 4), for the
      caller --name (default the index's first user), or with --ask-name the name
      each caller types. At most --max-callers connections at once (default twice
      --nodes), --max-per-address from one address (default 4); beyond, the busy
      line. --count-showings no: a caller's showing of the message is not counted
      (callers of --ask-name always are). Ctrl-C or SIGTERM ends it. Started by a systemd socket
      unit, it takes callers from the unit's sockets instead (no --listen).
  gvhost telnet --inetd [--dir DIR] [--nodes N] [OPTIONS]
      The same call for the one connection inetd or xinetd gives on standard input
      and output, or a systemd socket unit with Accept=yes passes.
  gvhost message show [--dir DIR] [--format text|json|html] [--output FILE]
      The message as callers see it now; --output writes it to FILE atomically.
      Needs only read access to DIR.
  gvhost message history [--dir DIR] [--last N] [--author NAME]
      One line for each change of the message in DIR/gvtacbrd.his, its ID first.
  gvhost message remove [--dir DIR]
      Take the message down: callers see the default message, as after expiry.
  gvhost message restore [--dir DIR] ID
      Make the message of history entry ID current again, shown from 0.
  gvhost message revive [--dir DIR]
      What the door's ! does: the message is shown again from its first time.

Options for doorinfo and logon:
  --name NAME        the caller's name (logon: default the index's first user)
  --level N          security level (default 10)
  --minutes N        minutes left (default 60)
  --port N           serial port number (doorinfo only, default 1; a logon writes the
                     configuration's port, or 0 for a local logon)
  --ansi, --no-ansi  whether the caller's terminal takes ANSI (default ANSI)
  --local            mark the session local (doorinfo, callers)
  --hardware-flow    ask for RTS/CTS flow control
  --node N           node number (default 1)

Options for a remote caller (logon --remote, door, telnet):
  --export-html FILE, --export-json FILE
                     (door, telnet) keep FILE holding the message's web page or its
                     JSON, rewritten after each call that changed the message
  --charset auto|cp437|utf8
                     the caller's terminal shows UTF-8 (the door's CP437 characters are
                     translated both ways) or CP437 bytes as they are; auto asks the
                     terminal at the start of the call (a UTF-8 character and a cursor
                     position request; CP437 when no answer comes in half a second).
                     --utf8 and --cp437 are short for the two. Default: auto for door
                     and telnet; logon --remote translates when this terminal's locale
                     is UTF-8.

Common options:
  --dir DIR          the Tacboard directory with gvtacbrd.cfg (default .)
  --bin DIR          where tacshowr and gvtacbrd are (default: gvhost's own directory)
  -h, --help         this text
  --version          gvhost and its version

Manual: man gvhost
)";

}  // namespace tac::host
