// The program's own modules: libraries that are loaded when first needed rather than at
// launch, from the program's private library folder (the build's own in the build tree, the
// one installed beside the programs' folder once installed; never a path relative to the
// current folder).
#pragma once

// The address of `symbol` in the module `file` (a bare file name such as
// "libtarnel-image.so"), loading the module the first time; null when either is missing.
void* moduleSymbol(const char* file, const char* symbol);
