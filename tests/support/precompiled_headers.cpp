// The target that builds the tests' precompiled header needs a source of its own; the header
// itself is the list in tests/CMakeLists.txt.
