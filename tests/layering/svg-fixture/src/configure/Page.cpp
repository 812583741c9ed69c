// The configure window's pages are left to a change of their own: no place.
label->setPixmap(platform::symbolPixmap(QStringLiteral("gear"), 16, ink, ratio));
