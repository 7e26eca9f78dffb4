#pragma once
// SIGWINCH, the terminal's change of size: the handler writes a byte to a pipe, so a wait
// on the console wakes, and the console draws its picture again for the new size.
namespace tac {

// Installs the handler (with SA_RESTART: a size change ends no wait but the console's).
// Safe to call more than once.
void InstallResizeSignal();

// A descriptor that turns readable when the size has changed, until TakeResize; -1 before
// InstallResizeSignal.
int ResizeDescriptor();

// True when the size has changed since the last call; empties the pipe.
bool TakeResize();

}  // namespace tac
