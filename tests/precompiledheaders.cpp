// The source the tests' precompiled headers are made with; it has nothing
// of its own (tests/CMakeLists.txt).
