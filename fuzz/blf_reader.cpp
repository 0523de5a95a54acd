// The BLF reader on arbitrary bytes.
#include "binarylogfuzz.h"
#include "blfreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzBinaryLogReader<BlfReader>(data, size);
}
