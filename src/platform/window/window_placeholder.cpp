// Window layer: grows as the viewer lands.
