// The tray menu with its preferences. Not built yet.
#include "app/tarnel.h"

void Tarnel::menu() {}
