// The translation unit that makes the tests' precompiled headers (see tests/CMakeLists.txt).
