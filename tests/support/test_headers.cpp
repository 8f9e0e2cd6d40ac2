// test_headers.cpp - nothing of its own: the program that GoogleTest's precompiled headers are
// built for (tests/CMakeLists.txt), which every test reuses.
