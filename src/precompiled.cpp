// The translation unit that makes the sources' precompiled headers (see src/CMakeLists.txt).
