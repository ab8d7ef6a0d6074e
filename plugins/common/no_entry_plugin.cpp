// A library that is no plug-in: it exports a function, but not the entry Cargar.
extern "C" __attribute__((visibility("default"))) int NotCargar() { return 7; }
