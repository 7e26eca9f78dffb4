#pragma once
// A caller's screen goes out as soon as the programs write it: small writes (an echoed
// key, the last line of a screen) are not held back to be joined with later ones, which
// against a caller that acknowledges late costs tens of milliseconds a screen.

namespace tac::transport {

// Turns off the joining of small writes (TCP_NODELAY) on the socket `fd`; a socket of
// another kind (a local one) is left as it is.
void SendAtOnce(int fd);

}  // namespace tac::transport
