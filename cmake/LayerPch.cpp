// The translation unit that compiles the layers' precompiled standard library headers.
