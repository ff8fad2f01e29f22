// The screenshot companion's message port. Not built yet: no port is opened.
#include "app/tarnel.h"

void Tarnel::configureShots() {}
