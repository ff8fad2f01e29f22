// Recognising the words in saved pictures. Not built yet: nothing is indexed.
#include "app/tarnel.h"

void Tarnel::indexNext() {}
void Tarnel::toggleOCR() {}
