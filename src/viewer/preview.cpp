// The picture preview beside the list and the gallery. Not built yet.
#include "app/tarnel.h"

void Tarnel::resetViewer() {
    gallery = false;
}
void Tarnel::showPhoto(const std::optional<ItemRow>&) {}
void Tarnel::doubleClick() {}
