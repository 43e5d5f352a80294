// Compiles the test executables' shared precompiled header (the test framework, JSON and the standard
// headers nearly every test includes) once for all of them; see ironrace_test in tests/CMakeLists.txt.
