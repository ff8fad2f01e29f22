// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own modules: libraries that are loaded when first needed rather than at
// launch, from the program's private library folder (the build's own in the build tree, the
// one installed beside the programs' folder once installed; never a path relative to the
// current folder).
//
// Their files are opened once, at launch, and every later load goes through those descriptors:
// a package upgrade replaces the program and its modules on disk while it runs (the old
// program's path then names nothing, or a newer version), and the running program goes on
// loading the modules it was installed with, which are the ones that fit it. Its recognition
// workers inherit the same descriptors.
#pragma once

#include <string>
#include <vector>

// The modules, by file name: the picture decoder (on libvips) and the text recogniser (on
// Tesseract, loaded by the recognition worker only).
inline constexpr char kImageModuleFile[] = "libtarnel-image.so";
inline constexpr char kTextModuleFile[] = "libtarnel-text.so";

// Opens the modules' files, without loading them (a few system calls), once per process; a
// module missing then stays missing. main() calls it first; moduleSymbol() otherwise.
void openModules();

// In a worker this program started: takes over the module files its parent named in the
// environment (see moduleInheritance()), or, when it named none (a worker started by hand),
// opens them as openModules() does. Removes the entry from the environment.
void inheritModules();

// What a child needs to inherit the open module files: the descriptors to leave open in it,
// under the same numbers, and the environment entry that names them.
struct ModuleInheritance {
    std::vector<int> descriptors;
    std::string environmentEntry;
};
ModuleInheritance moduleInheritance();

// The address of `symbol` in the module `file` (a bare file name such as
// "libtarnel-image.so"), loading the module the first time; null when either is missing.
void* moduleSymbol(const char* file, const char* symbol);
