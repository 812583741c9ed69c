// The symbol map may name drawings: it draws them on the workers.
static const char* suffix = ".svg";
