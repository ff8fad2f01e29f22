// The icon of the live row (the clipboard's unsaved picture). Not built yet: the row is
// listed with its kind symbol instead of a thumbnail.
#include "app/tarnel.h"

void Tarnel::loadLiveThumb() {}
