#ifndef TRELLMONRESOURCES_H
#define TRELLMONRESOURCES_H

// Registers the icons and the compiled catalogues, which live in a static library.
void initTrellmonResources();

#endif
