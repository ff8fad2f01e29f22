// Browser rules (pictures copied from a browser's context menu). Not built yet.
#include "app/tarnel.h"

void Tarnel::chromeFocus() {}
void Tarnel::checkChromeMenu() {}
