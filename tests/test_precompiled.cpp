// SPDX-License-Identifier: GPL-3.0-or-later
// The translation unit that makes the tests' precompiled headers (see tests/CMakeLists.txt).
