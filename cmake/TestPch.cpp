// The translation unit that compiles the test framework's precompiled headers.
