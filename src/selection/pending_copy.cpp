// Copying the selection of the application in front, and the copy that waits for its
// result. Not built yet: the copy-selection shortcut does nothing so far.
#include "app/tarnel.h"

void Tarnel::copySelection() {}
void Tarnel::cancelCopy() {
    ++copySequence;
}
void Tarnel::finishPendingCopy() {}
