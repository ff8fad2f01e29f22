// Saving on the user's own Ctrl+C, and the permission it needs. Not built yet: the
// observer never starts, so a stored shared Ctrl+C falls back to the save shortcut.
#include "app/tarnel.h"

bool Tarnel::waitingForCopyPermission() {
    return false;
}
void Tarnel::retryPermission() {}
void Tarnel::refreshPermission() {}
void Tarnel::requestCopyPermission() {}
bool Tarnel::startCopyTap() {
    return false;
}
void Tarnel::stopCopyTap() {
    listener = false;
}
