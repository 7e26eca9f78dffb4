#pragma once
// The history cut back to the entries the sysop keeps (gvtacbrd.hsz): once it holds an
// eighth more, or its last line is broken, it is written anew with the newest entries but
// one (the change about to be made adds one) and no broken line. The copy of the entries
// kept is made before the lock is taken; under the lock only the lines added since are
// copied and the new file renamed over the old, so a change of a long history holds the
// lock as briefly as one of a short history. The history is one file replaced alone: a
// program killed at any moment leaves the old history or the new one, whole.
#include "records/shared_files_lock.h"

namespace tac::board {

// Before a change of the message takes the shared files' lock: the history written anew
// when it is past its bound. A failure goes to the sysop's log and leaves the history as
// it was, to be cut by a later change.
void TrimLongHistory();

// Under the lock `held`: the history written anew now, all of it under the lock (for a
// history whose last line is broken or left unended, which no entry may follow). Throws
// a Failure when it cannot be.
void TrimHeldHistory(const SharedFilesLock& held);

}  // namespace tac::board
