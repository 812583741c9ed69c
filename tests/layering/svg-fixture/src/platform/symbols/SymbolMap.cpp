// The symbol map may name drawings: it draws them on the workers.
static const char* suffix = ".svg";
// The symbol map asks its own symbolPixmap: no place.
return symbolPixmap(symbol, size, color, devicePixelRatio);
// The symbol map takes the theme's icons by name: it draws them on the workers.
return wholeDesignIcon(QIcon::fromTheme(name));
