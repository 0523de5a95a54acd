#ifndef STOPSIGNAL_H
#define STOPSIGNAL_H

// The operating system's stop requests (Ctrl+C, a service manager's terminate) as a flag the
// read loop polls. A file-size limit is reported as a failing write rather than ending the
// process.
namespace stopsignal {
void install();
bool requested();
int which(); // the signal that asked, 0 if none
} // namespace stopsignal

#endif
