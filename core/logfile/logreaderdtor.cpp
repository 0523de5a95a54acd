#include "logreader.h"

// Weak, so that the factory's own definition, where it is linked, takes its place.
__attribute__((weak)) LogReader::~LogReader() = default;
