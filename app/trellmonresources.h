#ifndef TRELLMONRESOURCES_H
#define TRELLMONRESOURCES_H

// Registers the icons and the compiled catalogues, which live in a static library.
void initTrellmonResources();
// The program's widget style; call once the application exists.
void applyTrellmonStyle();

#endif
