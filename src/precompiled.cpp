// SPDX-License-Identifier: GPL-3.0-or-later
// The translation unit that makes the sources' precompiled headers (see src/CMakeLists.txt).
