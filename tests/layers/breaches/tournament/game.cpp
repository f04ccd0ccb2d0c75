// Not a breach: a function of a common name, this folder's own.
int read_count(const char* s) { return *s; }
