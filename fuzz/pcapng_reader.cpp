// The PCAP-NG reader on arbitrary bytes.
#include "binarylogfuzz.h"
#include "pcapngreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzBinaryLogReader<PcapngReader>(data, size);
}
