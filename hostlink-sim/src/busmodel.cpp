#include "hostlinksim/busmodel.h"

#include "hostlinksim/bus.h"

#include <algorithm>
#include <limits>

namespace hostlinksim {

ErrorState ErrorCounters::state() const
{
    if (busOff) return ErrorState::BusOff;
    if (tec >= kPassiveLimit || rec >= kPassiveLimit) return ErrorState::Passive;
    return ErrorState::Active;
}

bool ErrorCounters::transmitError(bool ackError)
{
    if (busOff) return false;
    // A passive transmitter's error flag is recessive; without an acknowledgement nobody
    // overwrites it, so the error does not count.
    if (ackError && state() == ErrorState::Passive) return false;
    tec += 8;
    if (tec >= kBusOffLimit) {
        enterBusOff();
        return true;
    }
    return false;
}

void ErrorCounters::transmitSuccess()
{
    if (!busOff && tec > 0) --tec;
}

void ErrorCounters::receiveError()
{
    if (!busOff && rec < 255) ++rec;
}

void ErrorCounters::receiveSuccess()
{
    if (busOff) return;
    if (rec >= kPassiveLimit)
        rec = 119; // back to a value between 119 and 127
    else if (rec > 0)
        --rec;
}

void ErrorCounters::enterBusOff()
{
    // As the SJA1000 shows it: transmit counter 127, receive counter cleared.
    busOff = true;
    tec = 127;
    rec = 0;
    recoveryBits = kRecoveryBits;
}

bool ErrorCounters::recover(double bits)
{
    if (!busOff) return false;
    recoveryBits -= bits;
    if (recoveryBits > 0) return false;
    busOff = false;
    tec = 0;
    rec = 0;
    recoveryBits = 0;
    return true;
}

bool BusModel::hit(double rate)
{
    if (rate <= 0.0) return false;
    // xorshift32: reproducible for a given seed.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return double(random_) / 4294967296.0 < rate;
}

void BusModel::passTime(double seconds, double bitRate, const std::vector<Node *> &nodes)
{
    if (seconds < 0) return;
    const double bits = bitRate > 0 ? seconds * bitRate : std::numeric_limits<double>::infinity();
    for (Node *n : nodes)
        if (n->started && !n->holdBusOff && n->errors.recover(bits)) n->changed = true;
}

namespace {

void capture(Node &n, uint8_t ecc)
{
    ++n.errorFrames;
    if (!n.errorCaptured) {
        n.errorCapture = ecc;
        n.errorCaptured = true;
    }
    n.changed = true;
}

bool singleShot(const BusFrame &f)
{
    return f.sendType == 1 || f.sendType == 3;
}

bool selfReception(const BusFrame &f)
{
    return f.sendType == 2 || f.sendType == 3;
}

} // namespace

size_t BusModel::advance(double until, double bitRate, const std::vector<Node *> &nodes,
                         TrafficSource *source, bool othersAck, const Fault &fault, const Deliver &deliver,
                         size_t maxFrames)
{
    const double bitTime = bitRate > 0 ? 1.0 / bitRate : 0.0;
    size_t done = 0;

    if (fault.stuck) {
        // Held dominant: every 8 bit times each active node counts an error (+8), a transmitter
        // towards bus-off; nothing is received and nobody recovers.
        const double period = bitRate > 0 ? 8 * bitTime : 0.001;
        while (now_ + period <= until) {
            now_ += period;
            for (Node *n : nodes) {
                n->bits += 8;
                if (!n->active()) continue;
                if (!n->tx.empty()) {
                    if (n->errors.transmitError(false)) n->tx.clear();
                    capture(*n, kEccBitError);
                } else {
                    for (int i = 0; i < 8; ++i)
                        n->errors.receiveError();
                    capture(*n, kEccStuffError);
                }
            }
        }
        return 0;
    }

    while (done < maxFrames && now_ < until) {
        // Who wants the bus now: the controllers with a frame waiting, and the other nodes.
        BusFrame srcFrame;
        double srcReady = 0;
        const bool srcHas = source && source->peek(now_, &srcFrame, &srcReady);
        Node *winner = nullptr;
        bool sourceWins = false;
        uint32_t best = UINT32_MAX;
        bool any = false;
        for (Node *n : nodes) {
            if (!n->active() || n->tx.empty()) continue;
            const uint32_t key = arbitrationKey(n->tx.front());
            if (!any || key < best) {
                best = key;
                winner = n;
            }
            any = true;
        }
        if (srcHas && srcReady <= now_) {
            const uint32_t key = arbitrationKey(srcFrame);
            if (!any || key < best) {
                best = key;
                winner = nullptr;
                sourceWins = true;
            }
            any = true;
        }
        if (!any) {
            const double next = srcHas ? std::min(srcReady, until) : until;
            passTime(next - now_, bitRate, nodes);
            now_ = std::max(now_, next);
            continue;
        }
        const BusFrame frame = sourceWins ? srcFrame : winner->tx.front();
        std::vector<bool> region;
        unsigned bits;
        if (bitRate > 0) {
            region = stuffedRegionBits(frame);
            bits = unsigned(region.size()) + stuffBitCount(region) + 13;
        } else {
            bits = unstuffedFrameBits(frame);
        }
        // What has not ended by `until` has not happened yet: nobody may see it before its end.
        if (now_ + bits * bitTime > until) break;

        // Losers of the arbitration among the controllers back off and retry after this frame.
        for (Node *n : nodes) {
            if (n == winner || !n->active() || n->tx.empty()) continue;
            const uint32_t key = arbitrationKey(n->tx.front());
            if (key == best) continue; // same arbitration field: both drive on, nobody lost
            ++n->arbitrationLosses;
            if (!n->arbitrationCaptured) {
                n->arbitrationCapture = static_cast<uint8_t>(__builtin_clz(key ^ best));
                n->arbitrationCaptured = true;
            }
            n->changed = true;
        }

        bool acked = othersAck;
        for (Node *n : nodes)
            if (n != winner && n->active()) acked = true;
        const bool bitError = hit(fault.errorRate);

        if (acked && !bitError) {
            now_ += bits * bitTime;
            for (Node *n : nodes)
                n->bits += bits;
            if (sourceWins) {
                source->sent();
            } else {
                winner->errors.transmitSuccess();
                ++winner->framesSent;
                winner->tx.pop_front();
                winner->changed = true;
            }
            for (Node *n : nodes) {
                if (!n->hears()) continue;
                if (n == winner) {
                    if (selfReception(frame)) deliver(n->channel, frame, now_);
                    continue;
                }
                if (!n->listenOnly) {
                    n->errors.receiveSuccess();
                    n->changed = true;
                }
                deliver(n->channel, frame, now_);
            }
            ++done;
            continue;
        }

        // An error frame: after the acknowledge slot for a missing acknowledgement, about halfway
        // through for a bit error; then error flag, delimiter and intermission.
        const unsigned stuffedBits = bits - 13;
        const unsigned errorBits = (bitError ? stuffedBits / 2 : stuffedBits + 2) + 6 + 8 + 3;
        now_ += errorBits * bitTime;
        for (Node *n : nodes)
            n->bits += errorBits;
        const bool ackError = !bitError;
        if (!sourceWins) {
            if (winner->errors.transmitError(ackError)) {
                winner->tx.clear();
                winner->started = false; // bus-off puts the controller in reset mode
            } else if (singleShot(frame)) {
                winner->tx.pop_front();
                ++done;
            }
            capture(*winner, ackError ? kEccAckError : kEccBitError);
        }
        for (Node *n : nodes) {
            if (n == winner || !n->hears()) continue;
            if (!n->listenOnly) n->errors.receiveError();
            capture(*n, kEccCrcError);
        }
        // Without bus time to spend, a frame that failed waits for the next call.
        if (bitRate <= 0) break;
    }
    return done;
}

} // namespace hostlinksim
