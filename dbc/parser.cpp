// The DBC reader: one pass over the text collects statements, then references (comments,
// value tables, attributes, multiplexing) are resolved against the messages. A statement that
// does not parse becomes a diagnostic and reading goes on at the next line that starts one.
#include "dbc.h"
#include "dbc_internal.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace dbc {

namespace {

// Turns DBC text into a Database in two stages. run() moves a cursor through the statements, and
// their handlers store what they read in the parser, so a comment or attribute may stand before
// the message it names. finish() then applies the stored references, works out the multiplexer
// tree, leaves out signals that cannot be used and moves the messages into the database. A handler
// that fails returns false with err_ and errLine_ set; run() reports that and goes on. parse()
// prepares the encoding first and builds the lookup tables last, and load() puts reading the file
// in front of it.
constexpr std::size_t kMaxDiagnostics = 1000;

// Bytes from 0x80 up count as letters, so a UTF-8 name stays one word. The cast matters where char
// is signed: such bytes would compare as negative.
inline bool isIdentChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u >= 0x80;
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isKeyword(std::string_view w)
{
    static const std::string_view keywords[] = {"VERSION",
                                                "NS_",
                                                "NS_DESC_",
                                                "BS_",
                                                "BU_",
                                                "BO_",
                                                "SG_",
                                                "EV_",
                                                "ENVVAR_DATA_",
                                                "EV_DATA_",
                                                "CM_",
                                                "BA_DEF_",
                                                "BA_DEF_DEF_",
                                                "BA_",
                                                "BA_DEF_REL_",
                                                "BA_REL_",
                                                "BA_DEF_DEF_REL_",
                                                "VAL_",
                                                "VAL_TABLE_",
                                                "SIG_VALTYPE_",
                                                "SG_MUL_VAL_",
                                                "BO_TX_BU_",
                                                "SGTYPE_",
                                                "SGTYPE_VAL_",
                                                "SIG_TYPE_REF_",
                                                "SIG_GROUP_",
                                                "BU_SG_REL_",
                                                "BU_EV_REL_",
                                                "BU_BO_REL_",
                                                "CAT_DEF_",
                                                "CAT_",
                                                "FILTER",
                                                "BA_DEF_SGTYPE_",
                                                "BA_SGTYPE_",
                                                "SIGTYPE_VALTYPE_"};
    // The bounds are the lengths of the shortest entry (NS_) and the longest (SIGTYPE_VALTYPE_).
    // They turn away many words before the linear search; a keyword of another length needs them
    // widened.
    if (w.size() < 3 || w.size() > 16) return false;
    for (std::string_view k : keywords)
        if (k == w) return true;
    return false;
}

// An attribute's value as written: text holds it when isString is set, number otherwise. For an
// enum attribute the number can be an index into the labels, which attrText() resolves.
struct AttrValue
{
    bool isString = false;
    std::string text;
    double number = 0.0;
};

// What is kept of a BA_DEF_: the enum labels in file order, so that a label's position is its
// numeric value.
struct AttrDef
{
    bool isEnum = false;
    std::vector<std::string> enums;
};

// The kind of thing a comment or attribute is attached to; Network stands for the whole file, when
// no object is named.
enum class Object { Network, Node, Message, Signal, EnvVar };

// One BA_ statement kept for attributes(). msgId is filled for messages and signals, target for
// signals, nodes and environment variables.
struct AttrSet
{
    std::string name;
    Object object = Object::Network;
    std::uint32_t msgId = 0;
    std::string target; // signal or node
    AttrValue value;
    int line = 0;
};

// Parse state of a signal beside the public Signal. Entry i of MsgInfo::sigs belongs to entry i of
// the message's signals, until multiplexing() takes the dropped ones out of signals.
struct SigInfo
{
    int line = 0;
    bool isMux = false;
    bool muxed = false;
    std::uint64_t muxValue = 0;
    // A dropped signal stays in its place until the end, so that indexes found by name remain
    // valid while references are resolved.
    bool dropped = false;
};

// Parallel to msgs_. fileId keeps bit 31 as written, since other statements refer to the message
// by that number.
struct MsgInfo
{
    std::uint32_t fileId = 0;
    int line = 0;
    std::vector<SigInfo> sigs;
};

// A VAL_ statement: either table names a VAL_TABLE_, or values holds the labels given in place.
struct ValRef
{
    std::uint32_t msgId = 0;
    std::string signal, table;
    std::map<std::int64_t, std::string> values;
    int line = 0;
};

struct CommentRef
{
    Object object = Object::Network;
    std::uint32_t msgId = 0;
    std::string target;
    std::string text;
    int line = 0;
};

// type is the file's own number: 0 for integer, 1 for float, 2 for double.
struct ValType
{
    std::uint32_t msgId = 0;
    std::string signal;
    int type = 0;
    int line = 0;
};

// One SG_MUL_VAL_ statement. A signal may have several; multiplexing() joins their ranges when
// they name the same mux.
struct MulVal
{
    std::uint32_t msgId = 0;
    std::string signal, mux;
    std::vector<MuxRange> ranges;
    int line = 0;
};

struct TxRef
{
    std::uint32_t msgId = 0;
    std::vector<std::string> nodes;
    int line = 0;
};

// Sixteen bytes hold the longest result, 0xFFFFFFFF, and its terminator.
std::string hexId(std::uint32_t id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", id);
    return buf;
}

// Holds one parse: the cursor, the error of the current statement and what was collected for
// finish(). It points into the text and refers to the database, so both must outlive it. The
// messages are moved away at the end, so run() is good for one call.
class Parser
{
public:
    Parser(std::string_view text, Database &db) : b_(text.data()), p_(b_), e_(b_ + text.size()), db_(db) {}

    void run()
    {
        for (;;) {
            skipWs();
            if (p_ >= e_) break;
            const std::string_view w = wordAt(p_);
            // One diagnostic covers everything up to the next statement, not one for each stray
            // token.
            if (w.empty() || !isKeyword(w)) {
                diag(line_, "unexpected '" + tokenText() + "'");
                resync();
                continue;
            }
            kw_ = w;
            p_ += w.size();
            // The keyword is the first token taken, so a statement that breaks off right after it
            // is reported on this line.
            lastLine_ = line_;
            // SG_ leaves both fields alone, so signals go to the last BO_ as long as nothing else
            // comes between. Another statement closes the message, and an SG_ after that is an
            // error.
            if (w == "BO_")
                current_ = -1, skipSignals_ = true; // a BO_ that fails takes its signals along
            else if (w != "SG_")
                current_ = -1, skipSignals_ = false;
            if (!statement(w)) {
                diag(errLine_, err_);
                resync();
            }
        }
        finish();
    }

private:
    // ---- text ----

    void skipWs()
    {
        // Counting here, and wherever else the cursor passes a newline, keeps line_ equal to the
        // line p_ is on.
        while (p_ < e_) {
            const char c = *p_;
            if (c == '\n')
                ++line_, ++p_;
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
                ++p_;
            else
                break;
        }
    }
    // Skips blanks up to the end of the line; true when more follows on it.
    bool moreOnLine()
    {
        // Unlike skipWs() this stays in front of the newline, so the optional fields that end BO_
        // and SG_ lines are not taken from the next line.
        while (p_ < e_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r'))
            ++p_;
        return p_ < e_ && *p_ != '\n';
    }
    bool atLineStart(const char *q) const
    {
        while (q > b_ && (q[-1] == ' ' || q[-1] == '\t' || q[-1] == '\r'))
            --q;
        return q == b_ || q[-1] == '\n';
    }
    std::string_view wordAt(const char *q) const
    {
        const char *s = q;
        while (q < e_ && isIdentChar(*q))
            ++q;
        return {s, std::size_t(q - s)};
    }
    bool statementAt(const char *q) const
    {
        // The cheap tests come first. Because the word must open its line, the SG_ in 'CM_ SG_ 100
        // Speed' does not cut the comment statement short.
        return q < e_ && *q >= 'A' && *q <= 'Z' && isKeyword(wordAt(q)) && atLineStart(q);
    }
    // True when the current statement goes on: not at the end, nor at a line that starts another.
    bool more()
    {
        skipWs();
        return p_ < e_ && !statementAt(p_);
    }
    // Records the line of the last token taken, which fail() reports when a statement ends too
    // early.
    void consumed() { lastLine_ = line_; }

    std::string tokenText()
    {
        skipWs();
        if (p_ >= e_) return "end of file";
        const char *q = p_;
        if (isIdentChar(*q))
            while (q < e_ && isIdentChar(*q) && q - p_ < 24)
                ++q;
        else
            ++q;
        // The limit of 24 bytes can fall inside a UTF-8 character; stepping back to its first byte
        // leaves the partial character off.
        while (q < e_ && q > p_ + 1 && (static_cast<unsigned char>(*q) & 0xC0) == 0x80)
            --q; // whole characters
        while (q < e_ && (static_cast<unsigned char>(*q) & 0xC0) == 0x80)
            ++q;
        std::string t(p_, q);
        // Control characters become '?', so a diagnostic stays on one line.
        for (char &c : t)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        return t;
    }

    // Returns false, so that a handler can return the call directly, and puts the statement's
    // keyword in front of the message.
    bool fail(const std::string &what)
    {
        const char *sp = p_;
        const int sl = line_;
        skipWs();
        // Stopped at the next statement: this one ended early, on the line of its last token.
        errLine_ = (p_ >= e_ || statementAt(p_)) ? lastLine_ : line_;
        p_ = sp;
        line_ = sl;
        err_ = std::string(kw_) + ": " + what;
        return false;
    }
    bool expected(const std::string &what)
    {
        // The end of the text and the start of the next statement are named as such; otherwise the
        // next statement's keyword would be shown as if it were the wrong token.
        skipWs();
        if (p_ >= e_) return fail("expected " + what + " at end of file");
        if (statementAt(p_)) return fail("expected " + what + " at end of statement");
        return fail("expected " + what + ", found '" + tokenText() + "'");
    }

    void diag(int line, std::string what)
    {
        // Past the cap problems are counted and not stored, so a file full of errors cannot grow
        // the list without bound; finish() adds the count.
        if (db_.diagnostics.size() < kMaxDiagnostics)
            db_.diagnostics.push_back({line, std::move(what)});
        else
            ++dropped_;
    }

    // Goes on at the next line that starts a statement.
    void resync()
    {
        // When a statement failed because the next one began, the cursor is already there, and
        // moving on a line would lose that statement.
        skipWs();
        if (p_ >= e_ || statementAt(p_)) return;
        for (;;) {
            while (p_ < e_ && *p_ != '\n')
                ++p_;
            if (p_ >= e_) return;
            ++p_;
            ++line_;
            const char *q = p_;
            while (q < e_ && (*q == ' ' || *q == '\t' || *q == '\r'))
                ++q;
            // The cursor stays at the start of this line; run() skips the blanks and finds the
            // keyword.
            if (q < e_ && *q >= 'A' && *q <= 'Z' && isKeyword(wordAt(q))) return;
        }
    }

    bool accept(char c)
    {
        // more() comes first: it skips blanks and newlines and guards the read at the end of the
        // text.
        if (more() && *p_ == c) {
            ++p_;
            consumed();
            return true;
        }
        return false;
    }
    bool expect(char c) { return accept(c) || expected(std::string("'") + c + "'"); }

    bool ident(std::string_view *out)
    {
        // A word may begin with a digit here, so callers that must tell names from numbers look at
        // the first character themselves. The view points into the parsed text.
        if (!more() || !isIdentChar(*p_)) return false;
        *out = wordAt(p_);
        p_ += out->size();
        consumed();
        return true;
    }
    bool ident(std::string *out)
    {
        std::string_view v;
        if (!ident(&v)) return false;
        out->assign(v);
        return true;
    }

    // Digits (or 0x and hex digits) ending where a word would.
    bool unsignedAt(const char **q, std::uint64_t *v) const
    {
        const char *s = *q;
        std::uint64_t r = 0;
        int base = 10;
        if (e_ - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2, base = 16;
        const char *digits = s;
        for (; s < e_; ++s) {
            unsigned d;
            const char c = *s;
            if (c >= '0' && c <= '9')
                d = unsigned(c - '0');
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = unsigned(c - 'a' + 10);
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = unsigned(c - 'A' + 10);
            else
                break;
            // Tests before multiplying that the result still fits 64 bits: 18446744073709551615 is
            // read, 18446744073709551616 is refused and does not wrap.
            if (r > (std::numeric_limits<std::uint64_t>::max() - d) / unsigned(base)) return false;
            r = r * unsigned(base) + d;
        }
        // Refuses digits that run into a word or a fraction, such as 12ab or 1.5. *q and *v are
        // unchanged on failure, so the caller's cursor stays put.
        if (s == digits || (s < e_ && (isIdentChar(*s) || *s == '.'))) return false;
        *q = s;
        *v = r;
        return true;
    }
    bool readUnsigned(std::uint64_t *v)
    {
        if (!more()) return false;
        const char *q = p_;
        if (*q == '+') ++q;
        if (!unsignedAt(&q, v)) return false;
        p_ = q;
        consumed();
        return true;
    }
    // Signed 64-bit; values up to 2^64 - 1 wrap, as raw values of 64-bit unsigned signals do.
    bool readInteger(std::int64_t *v)
    {
        if (!more()) return false;
        const char *q = p_;
        bool neg = false;
        if (*q == '-' || *q == '+') neg = *q++ == '-';
        std::uint64_t u;
        if (!unsignedAt(&q, &u)) return false;
        // The lowest value is -2^63. The negation is done on the unsigned number, where wrapping
        // is defined; 18446744073709551615 without a sign comes out as -1.
        if (neg && u > std::uint64_t(1) << 63) return false;
        *v = neg ? std::int64_t(0 - u) : std::int64_t(u);
        p_ = q;
        consumed();
        return true;
    }
    bool readDouble(double *v)
    {
        if (!more()) return false;
        const char *q = p_;
        if (*q == '+') ++q;
        const char *d = q < e_ && *q == '-' ? q + 1 : q;
        // from_chars takes no plus sign but would accept inf and nan. The plus is skipped above,
        // and a digit, or a point followed by a digit, is demanded here.
        if (d >= e_ || !(isDigit(*d) || (*d == '.' && d + 1 < e_ && isDigit(d[1])))) return false;
        // from_chars would read 0x10 as 0 and stop at the x, so hexadecimal goes through
        // readInteger(), which starts again at p_ and handles the sign.
        if (e_ - d > 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) {
            std::int64_t i;
            if (!readInteger(&i)) return false;
            *v = double(i);
            return true;
        }
        const auto r = std::from_chars(q, e_, *v);
        if (r.ec == std::errc::result_out_of_range) {
            // Beyond a double: the nearest end of the range (written out as limits by some tools).
            *v = *q == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        } else if (r.ec != std::errc()) {
            return false;
        }
        // The number must end where a word would: 1.5abc and 1.2.3 are refused with the cursor
        // unmoved.
        if (r.ptr < e_ && (isIdentChar(*r.ptr) || *r.ptr == '.')) return false;
        p_ = r.ptr;
        consumed();
        return true;
    }
    bool readString(std::string *out)
    {
        // p_ and line_ change only on success. An unterminated string leaves the cursor at its
        // opening quote, and resync() searches from there, so the statements after it are still
        // read.
        if (!more() || *p_ != '"') return false;
        const char *q = p_ + 1;
        int lines = 0;
        out->clear();
        while (q < e_) {
            const char *run = q;
            while (q < e_ && *q != '"' && *q != '\\' && *q != '\n' && *q != '\r')
                ++q;
            out->append(run, q);
            if (q >= e_) break;
            const char c = *q;
            if (c == '"') break;
            if (c == '\\') {
                // A backslash escapes a quote or another backslash. Before other characters it is
                // plain text, so a backslash followed by n stays two characters.
                if (q + 1 < e_ && (q[1] == '"' || q[1] == '\\')) {
                    *out += q[1];
                    q += 2;
                } else {
                    *out += '\\';
                    ++q;
                }
            } else if (c == '\n') {
                *out += '\n';
                // Counted apart from line_, which must not move if the closing quote is missing.
                ++lines;
                ++q;
            } else { // CR: kept unless it ends a line
                if (q + 1 >= e_ || q[1] != '\n') *out += '\r';
                ++q;
            }
        }
        if (q >= e_) {
            err_ = std::string(kw_) + ": unterminated string";
            errLine_ = line_;
            unterminated_ = true;
            return false;
        }
        p_ = q + 1;
        line_ += lines;
        consumed();
        return true;
    }
    bool string(std::string *out, const char *what)
    {
        if (readString(out)) return true;
        // The flag says that err_ already describes the missing quote, which expected() would
        // overwrite. It is cleared so that it does not affect a later string.
        if (unterminated_) {
            unterminated_ = false;
            return false; // err_ set
        }
        return expected(what);
    }
    bool readValue(AttrValue *v)
    {
        if (more() && *p_ == '"') {
            v->isString = true;
            return string(&v->text, "a value");
        }
        v->isString = false;
        return readDouble(&v->number) || expected("a value");
    }
    // The statement's ';', which may be missing at the end of a line before the next statement.
    bool end()
    {
        if (!more()) return true;
        if (*p_ == ';') {
            ++p_;
            consumed();
            return true;
        }
        return expected("';'");
    }
    // A statement this reader has no use for: up to its ';' or the next statement.
    bool skipStatement()
    {
        while (more()) {
            if (*p_ == ';') {
                ++p_;
                return true;
            }
            // A quoted string is passed as one piece, since a ';' in it, or a keyword at the start
            // of one of its lines, does not end the statement.
            if (*p_ == '"') {
                std::string s;
                if (!readString(&s)) {
                    // readString() is called without string() here, so the flag has to be cleared
                    // in this place; err_ is already set.
                    unterminated_ = false;
                    return false;
                }
                continue;
            }
            if (isIdentChar(*p_))
                p_ += wordAt(p_).size();
            else
                ++p_;
        }
        return true;
    }
    bool messageId(std::uint32_t *id)
    {
        std::uint64_t v;
        if (!readUnsigned(&v)) return expected("a message id");
        // The number uses all 32 bits, with bit 31 as the flag for an extended identifier.
        if (v > 0xFFFFFFFFu) return fail("message id " + std::to_string(v) + " out of range");
        *id = std::uint32_t(v);
        return true;
    }

    // ---- statements ----

    bool statement(std::string_view w)
    {
        if (w == "SG_") return signal();
        if (w == "BO_") return message();
        if (w == "CM_") return comment();
        if (w == "BA_") return attribute();
        if (w == "VAL_") return valueDescription();
        if (w == "BA_DEF_") return attributeDefinition();
        if (w == "BA_DEF_DEF_") return attributeDefault();
        if (w == "VAL_TABLE_") return valueTable();
        if (w == "SIG_VALTYPE_") return signalValueType();
        if (w == "SG_MUL_VAL_") return multiplexValues();
        if (w == "BO_TX_BU_") return transmitters();
        if (w == "VERSION") return string(&db_.version, "a string") && true;
        if (w == "NS_") return newSymbols();
        if (w == "BU_") return nodes();
        // The rest of the line is ignored, whatever it holds and with or without a ';'.
        if (w == "BS_") {
            while (p_ < e_ && *p_ != '\n')
                ++p_;
            return true;
        }
        // Reached by known keywords that have no handler, such as EV_ or SIG_GROUP_; they are
        // passed over without a diagnostic.
        return skipStatement();
    }

    bool newSymbols()
    {
        // "NS_ :" and then the symbols, one word a line, usually indented.
        while (p_ < e_ && *p_ != '\n')
            ++p_;
        // The list holds keywords such as CM_ alone on a line, which run() would take for
        // statements. A pass looks at the line after p_ and moves p_ to its end when it is blank
        // or a single word. p_ thus rests on a newline between passes, which is why one pass adds
        // one line.
        while (p_ < e_) {
            const char *q = p_ + 1; // past the newline
            const char *s = q;
            while (q < e_ && (*q == ' ' || *q == '\t' || *q == '\r'))
                ++q;
            if (q < e_ && *q != '\n') {
                const std::string_view w = wordAt(q);
                const char *r = q + w.size();
                while (r < e_ && (*r == ' ' || *r == '\t' || *r == '\r'))
                    ++r;
                const bool single = !w.empty() && (r >= e_ || *r == '\n');
                // A line like 'BS_:' is not a single word because of its colon, and ends the list.
                // A single word without indent still belongs to it if it is a keyword. The cursor
                // is left in front of the line that ended the list, for run() to read.
                if (!single || (q == s && !isKeyword(w))) return true;
                q = r;
            }
            p_ = q;
            ++line_;
        }
        return true;
    }

    bool nodes()
    {
        accept(':');
        std::string_view n;
        // Names may run over several lines; ident() stops at a line that starts a statement.
        while (ident(&n))
            db_.nodes.emplace_back(n);
        return true;
    }

    bool message()
    {
        std::uint32_t fileId;
        std::uint64_t dlc;
        Message m;
        if (!messageId(&fileId)) return false;
        if (!ident(&m.name)) return expected("a message name");
        if (!expect(':')) return false;
        if (!readUnsigned(&dlc)) return expected("a length");
        if (dlc > 64) return fail("bad length " + std::to_string(dlc) + " of '" + m.name + "'");
        // The transmitter is optional and must stand on this line. If it is missing, the SG_ of
        // the next line is not touched.
        if (moreOnLine() && isIdentChar(*p_)) ident(&m.transmitter);
        m.length = int(dlc);
        // 2364540158 in the file is 0x8CF004FE: the identifier becomes 0x0CF004FE and bit 31 marks
        // the message as extended.
        m.id = fileId & 0x7FFFFFFFu;
        // Above 0x7FF a frame can only be extended, whether or not the file says so.
        m.extended = (fileId & 0x80000000u) || m.id > 0x7FF;
        // Keyed by the number with bit 31, so 0x100 as a standard and as an extended identifier
        // are two messages. For a repeated number emplace() leaves the first entry in place, and
        // the signals of the repeat are passed over.
        const auto [it, fresh] = byFileId_.emplace(fileId, msgs_.size());
        if (!fresh) {
            diag(lastLine_, "BO_: message " + hexId(m.id) + " '" + m.name +
                                "' defined again (first on line " + std::to_string(info_[it->second].line) +
                                "); left out");
            current_ = -1;
            skipSignals_ = true;
            return true;
        }
        MsgInfo info;
        info.fileId = fileId;
        info.line = line_;
        // msgs_ and info_ grow together, so the index stored in byFileId_ and in current_ serves
        // for both.
        msgs_.push_back(std::move(m));
        info_.push_back(std::move(info));
        current_ = int(msgs_.size() - 1);
        return true;
    }

    bool signal()
    {
        // Without an open message, the signals of a failed or repeated BO_ are passed over
        // quietly, as that BO_ was already reported. Otherwise the SG_ itself is misplaced.
        if (current_ < 0) {
            if (skipSignals_) {
                while (p_ < e_ && *p_ != '\n')
                    ++p_;
                return true;
            }
            return fail("signal outside a message");
        }
        const int line = line_;
        Signal s;
        SigInfo info;
        if (!ident(&s.name)) return expected("a signal name");
        // Between the name and the colon may stand M, mN or mNM. For example, m3M is selected by
        // value 3 of its parent and is a multiplexer for others.
        if (more() && *p_ != ':') {
            std::string_view m;
            if (!ident(&m)) return expected("':'");
            const char *q = m.data(), *qe = q + m.size();
            if (m == "M") {
                info.isMux = true;
            } else if (m.size() >= 2 && q[0] == 'm' && isDigit(q[1])) {
                std::uint64_t v = 0;
                ++q;
                for (; q < qe && isDigit(*q); ++q) {
                    // Stops before v * 10 + 9 could overflow. The digit left over then fails the
                    // tests below, so a number that is too large is reported as a bad indicator.
                    if (v > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) break;
                    v = v * 10 + unsigned(*q - '0');
                }
                info.muxed = true;
                info.muxValue = v;
                if (q < qe && *q == 'M' && q + 1 == qe)
                    info.isMux = true;
                else if (q != qe)
                    return fail("bad multiplexer indicator '" + std::string(m) + "'");
            } else {
                return fail("bad multiplexer indicator '" + std::string(m) + "'");
            }
        }
        std::uint64_t start, length;
        if (!expect(':')) return false;
        if (!readUnsigned(&start)) return expected("a start bit");
        if (!expect('|')) return false;
        if (!readUnsigned(&length)) return expected("a length");
        if (!expect('@')) return false;
        // No blanks are skipped here: the order digit must follow the '@' directly.
        if (p_ >= e_ || (*p_ != '0' && *p_ != '1')) return fail("bad byte order '@" + tokenText() + "'");
        s.order = *p_++ == '1' ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
        if (p_ >= e_ || (*p_ != '+' && *p_ != '-')) {
            if (p_ < e_ && isIdentChar(*p_))
                return fail("bad byte order '@" + std::string(p_[-1], 1) + tokenText() + "'");
            return fail("bad sign '" + tokenText() + "'");
        }
        // Preliminary for floating-point signals, which finish() turns into Float or Double from
        // SIG_VALTYPE_.
        s.type = *p_++ == '-' ? ValueType::Signed : ValueType::Unsigned;
        consumed();
        if (!expect('(')) return false;
        if (!readDouble(&s.factor)) return expected("a factor");
        if (!expect(',')) return false;
        if (!readDouble(&s.offset)) return expected("an offset");
        if (!expect(')') || !expect('[')) return false;
        if (!readDouble(&s.minimum)) return expected("a minimum");
        if (!expect('|')) return false;
        if (!readDouble(&s.maximum)) return expected("a maximum");
        if (!expect(']')) return false;
        if (!string(&s.unit, "a unit")) return false;
        // Receivers end with the line and may be separated by commas, blanks or both; there may be
        // none.
        while (moreOnLine()) {
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (!isIdentChar(*p_) || statementAt(p_)) break;
            std::string_view r = wordAt(p_);
            p_ += r.size();
            s.receivers.emplace_back(r);
        }
        consumed();
        Message &msg = msgs_[std::size_t(current_)];
        // The statement itself was well formed, so the result is true and run() does not search
        // for the next one; the signal is just not added. The limits are the ones setLayout()
        // names, 1..64 bits and start bit 0..511.
        if (length < 1 || length > 64)
            diag(line, "SG_: bad length " + std::to_string(length) + " of '" + s.name + "'; left out");
        else if (start > 511)
            diag(line, "SG_: bad start bit " + std::to_string(start) + " of '" + s.name + "'; left out");
        else {
            // Kept, so that nothing is lost; references by name go to the first.
            if (msg.signalIndex(s.name) >= 0)
                diag(line, "SG_: '" + s.name + "' defined twice in '" + msg.name + "'");
            s.startBit = int(start);
            s.length = int(length);
            info.line = line;
            // signals and sigs are extended together to keep their indexes equal. s is moved from
            // here, so its name cannot be used after this.
            msg.signals.push_back(std::move(s));
            info_[std::size_t(current_)].sigs.push_back(info);
        }
        return true;
    }

    bool object(Object *o, std::uint32_t *msgId, std::string *target)
    {
        *o = Object::Network;
        // A statement on the whole file goes straight on to its string or value, and a quote is no
        // word character. *msgId and *target are left alone where the kind has no use for them.
        if (!more() || !isIdentChar(*p_)) return true;
        const std::string_view w = wordAt(p_);
        if (w == "BU_" || w == "EV_") {
            *o = w == "BU_" ? Object::Node : Object::EnvVar;
            p_ += w.size();
            return ident(target) || expected("a name");
        }
        if (w == "BO_" || w == "SG_") {
            *o = w == "BO_" ? Object::Message : Object::Signal;
            p_ += w.size();
            if (!messageId(msgId)) return false;
            // BO_ is complete with its number, while SG_ needs the signal's name as well.
            return w == "BO_" || ident(target) || expected("a signal name");
        }
        return fail("unknown object '" + std::string(w) + "'");
    }

    bool comment()
    {
        CommentRef c;
        c.line = line_;
        if (!object(&c.object, &c.msgId, &c.target)) return false;
        if (!string(&c.text, "a string") || !end()) return false;
        comments_.push_back(std::move(c));
        return true;
    }

    bool attributeDefinition()
    {
        std::string name;
        if (more() && isIdentChar(*p_)) p_ += wordAt(p_).size(); // the object kind
        if (!string(&name, "an attribute name")) return false;
        std::string_view type;
        if (!ident(&type)) return expected("an attribute type");
        AttrDef def;
        if (type == "ENUM") {
            def.isEnum = true;
            std::string v;
            // Labels are taken with or without commas between them, and their order gives the
            // index that attrText() uses.
            while (more() && *p_ != ';') {
                if (accept(',')) continue;
                if (!string(&v, "an enum value")) return false;
                def.enums.push_back(v);
            }
        } else if (type == "INT" || type == "HEX" || type == "FLOAT") {
            // Both limits must be present and must be numbers, but their values are not kept.
            double lo, hi;
            if (!readDouble(&lo) || !readDouble(&hi)) return expected("a number");
        } else if (type != "STRING") {
            return fail("unknown attribute type '" + std::string(type) + "'");
        }
        if (!end()) return false;
        // Names share one map whatever kind of object they are for, and a later definition
        // replaces an earlier one.
        defs_[name] = std::move(def);
        return true;
    }

    bool attributeDefault()
    {
        std::string name;
        AttrValue v;
        if (!string(&name, "an attribute name") || !readValue(&v) || !end()) return false;
        defaults_[name] = std::move(v);
        return true;
    }

    bool attribute()
    {
        AttrSet a;
        a.line = line_;
        if (!string(&a.name, "an attribute name")) return false;
        if (!object(&a.object, &a.msgId, &a.target)) return false;
        if (!readValue(&a.value) || !end()) return false;
        // Other attributes are read in full, so that their errors are reported, and then
        // discarded. To support another attribute, add it to this list as well as to attributes().
        if (a.name == "GenMsgCycleTime" || a.name == "GenSigStartValue" || a.name == "VFrameFormat" ||
            a.name == "ProtocolType")
            attrs_.push_back(std::move(a));
        return true;
    }

    bool pairs(std::map<std::int64_t, std::string> *out)
    {
        std::int64_t v;
        std::string text;
        // A value listed twice keeps its later text, and an empty list is accepted.
        while (more() && *p_ != ';') {
            if (!readInteger(&v)) return expected("a value");
            if (!string(&text, "a description")) return false;
            (*out)[v] = text;
        }
        return end();
    }

    bool valueTable()
    {
        std::string name;
        std::map<std::int64_t, std::string> values;
        if (!ident(&name)) return expected("a table name");
        if (!pairs(&values)) return false;
        tables_[name] = std::move(values);
        return true;
    }

    bool valueDescription()
    {
        if (!more()) return expected("a message id");
        if (!isDigit(*p_)) return skipStatement(); // an environment variable's
        ValRef v;
        v.line = line_;
        if (!messageId(&v.msgId)) return false;
        if (!ident(&v.signal)) return expected("a signal name");
        // In 'VAL_ 100 Gear Gears;' the last word is a table name, while a digit or a minus sign
        // begins a list of labels. The table is looked up in finish(), so it may be defined
        // further down.
        if (more() && isIdentChar(*p_) && !isDigit(*p_)) {
            ident(&v.table);
            if (!end()) return false;
        } else if (!pairs(&v.values)) {
            return false;
        }
        vals_.push_back(std::move(v));
        return true;
    }

    bool signalValueType()
    {
        ValType t;
        t.line = line_;
        std::uint64_t type;
        if (!messageId(&t.msgId)) return false;
        if (!ident(&t.signal)) return expected("a signal name");
        accept(':');
        if (!readUnsigned(&type)) return expected("a value type");
        // Whether the signal's length suits the type is checked in finish(), when the signal is
        // known.
        if (type > 2) return fail("bad value type " + std::to_string(type));
        if (!end()) return false;
        t.type = int(type);
        types_.push_back(std::move(t));
        return true;
    }

    bool multiplexValues()
    {
        MulVal m;
        m.line = line_;
        if (!messageId(&m.msgId)) return false;
        if (!ident(&m.signal)) return expected("a signal name");
        if (!ident(&m.mux)) return expected("a multiplexer name");
        // '0-3, 7-7' gives the two ranges 0..3 and 7..7. A reversed one such as 5-2 fails the
        // statement, and then none of its ranges is kept.
        while (more() && *p_ != ';') {
            if (accept(',')) continue;
            MuxRange r;
            if (!readUnsigned(&r.low)) return expected("a range");
            if (!expect('-')) return false;
            if (!readUnsigned(&r.high)) return expected("a range");
            if (r.low > r.high)
                return fail("bad range " + std::to_string(r.low) + "-" + std::to_string(r.high));
            m.ranges.push_back(r);
        }
        if (!end()) return false;
        // With no range, no value of the multiplexer would select the signal.
        if (m.ranges.empty()) return fail("no ranges for '" + m.signal + "'");
        mulvals_.push_back(std::move(m));
        return true;
    }

    bool transmitters()
    {
        TxRef t;
        t.line = line_;
        if (!messageId(&t.msgId)) return false;
        // The colon is optional, as are the commas between the names.
        accept(':');
        std::string_view n;
        while (more() && *p_ != ';') {
            if (accept(',')) continue;
            if (!ident(&n)) return expected("a node name");
            t.nodes.emplace_back(n);
        }
        if (!end()) return false;
        txs_.push_back(std::move(t));
        return true;
    }

    // ---- references ----

    int findMessage(std::uint32_t fileId) const
    {
        // Takes the number as the file writes it, bit 31 included, and gives an index into both
        // msgs_ and info_.
        auto it = byFileId_.find(fileId);
        return it == byFileId_.end() ? -1 : int(it->second);
    }
    // The message and signal a statement names, or false with a diagnostic.
    bool findSignal(std::uint32_t fileId, const std::string &name, int line, const char *what, int *m, int *s)
    {
        *m = findMessage(fileId);
        if (*m < 0) {
            diag(line, std::string(what) + ": no message " + hexId(fileId & 0x7FFFFFFFu));
            return false;
        }
        *s = msgs_[std::size_t(*m)].signalIndex(name);
        // A dropped signal fails without a word, because the reason was reported when it was
        // dropped. Of two signals with the same name, the first is meant.
        if (*s < 0 || info_[std::size_t(*m)].sigs[std::size_t(*s)].dropped) {
            if (*s < 0)
                diag(line, std::string(what) + ": no signal '" + name + "' in '" +
                               msgs_[std::size_t(*m)].name + "'");
            return false;
        }
        return true;
    }

    std::string attrText(const std::string &name, const AttrValue &v) const
    {
        if (v.isString) return v.text;
        auto it = defs_.find(name);
        // With the labels A, B and C, the number 2 gives C. The range is tested before the cast,
        // since converting a double that does not fit is undefined. 1.5, or an index past the end,
        // falls through and becomes plain number text.
        if (it != defs_.end() && it->second.isEnum && v.number >= 0 &&
            v.number < double(it->second.enums.size()) && double(std::size_t(v.number)) == v.number)
            return it->second.enums[std::size_t(v.number)];
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v.number);
        return buf;
    }
    static bool attrNumber(const AttrValue &v, double *out)
    {
        if (!v.isString) {
            *out = v.number;
            return true;
        }
        const char *s = v.text.data();
        const auto r = std::from_chars(s, s + v.text.size(), *out);
        // The whole text must be a number: '100' is accepted, '100 ms' is not.
        return r.ec == std::errc() && r.ptr == s + v.text.size();
    }
    static int cycleTime(double v)
    {
        // Written as a negation so that NaN, which attrNumber() can read from text, gives 0 as
        // well as zero and negative values. The rest is rounded, 99.6 to 100, and held at the
        // largest int, beyond which the cast is undefined.
        if (!(v > 0)) return 0;
        return v >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(v + 0.5);
    }

    void finish()
    {
        int m, s;
        // Value types come first because a wrong length drops the signal, which the later passes
        // must know. multiplexing() comes last because it takes dropped signals out, after which
        // indexes into signals no longer match info_.
        for (const ValType &t : types_) {
            if (!findSignal(t.msgId, t.signal, t.line, "SIG_VALTYPE_", &m, &s)) continue;
            Signal &sig = msgs_[std::size_t(m)].signals[std::size_t(s)];
            if (t.type == 0) {
                continue;
            }
            // A float needs exactly 32 bits and a double 64. A signal of another length that
            // claims such a type is left out, since reading its bits as an integer would give
            // wrong values.
            const int want = t.type == 1 ? 32 : 64;
            if (sig.length != want) {
                diag(t.line, std::string("SIG_VALTYPE_: ") + (t.type == 1 ? "float" : "double") +
                                 " signal '" + sig.name + "' is " + std::to_string(sig.length) +
                                 " bits, not " + std::to_string(want) + "; left out");
                info_[std::size_t(m)].sigs[std::size_t(s)].dropped = true;
                continue;
            }
            sig.type = t.type == 1 ? ValueType::Float : ValueType::Double;
        }
        for (ValRef &v : vals_) {
            if (!findSignal(v.msgId, v.signal, v.line, "VAL_", &m, &s)) continue;
            Signal &sig = msgs_[std::size_t(m)].signals[std::size_t(s)];
            // Labels given in place are moved, but a table is copied, since several signals can
            // name it. A later VAL_ for the same signal replaces the labels.
            if (v.table.empty()) {
                sig.values = std::move(v.values);
            } else if (auto it = tables_.find(v.table); it != tables_.end()) {
                sig.values = it->second;
            } else {
                diag(v.line, "VAL_: no value table '" + v.table + "'");
            }
        }
        for (CommentRef &c : comments_) {
            switch (c.object) {
            case Object::Network:
                // Comments on the whole file are joined with newlines, while for a node, message
                // or signal the last comment wins.
                if (!db_.comment.empty()) db_.comment += '\n';
                db_.comment += c.text;
                break;
            case Object::Node:
                db_.nodeComments[c.target] = std::move(c.text);
                break;
            case Object::EnvVar:
                break;
            case Object::Message:
                if ((m = findMessage(c.msgId)) >= 0)
                    msgs_[std::size_t(m)].comment = std::move(c.text);
                else
                    diag(c.line, "CM_: no message " + hexId(c.msgId & 0x7FFFFFFFu));
                break;
            case Object::Signal:
                if (findSignal(c.msgId, c.target, c.line, "CM_", &m, &s))
                    msgs_[std::size_t(m)].signals[std::size_t(s)].comment = std::move(c.text);
                break;
            }
        }
        for (TxRef &t : txs_) {
            if ((m = findMessage(t.msgId)) >= 0)
                msgs_[std::size_t(m)].transmitters = std::move(t.nodes);
            else
                diag(t.line, "BO_TX_BU_: no message " + hexId(t.msgId & 0x7FFFFFFFu));
        }
        attributes();
        for (std::size_t i = 0; i < msgs_.size(); ++i)
            multiplexing(i);
        db_.messages = std::move(msgs_);
        // Added past the cap, so the list can hold one entry more than kMaxDiagnostics.
        if (dropped_)
            db_.diagnostics.push_back({line_, std::to_string(dropped_) + " more problems not listed"});
    }

    void attributes()
    {
        double v;
        // Defaults are given to every message first, and the values set for single objects
        // overwrite them below, whatever their order in the file.
        if (auto it = defaults_.find("GenMsgCycleTime"); it != defaults_.end() && attrNumber(it->second, &v))
            for (Message &msg : msgs_)
                msg.cycleTimeMs = cycleTime(v);
        if (auto it = defaults_.find("GenSigStartValue"); it != defaults_.end() && attrNumber(it->second, &v))
            for (Message &msg : msgs_)
                for (Signal &sig : msg.signals)
                    sig.startValue = v;
        std::string protocol, defaultFormat;
        if (auto it = defaults_.find("ProtocolType"); it != defaults_.end())
            protocol = attrText("ProtocolType", it->second);
        if (auto it = defaults_.find("VFrameFormat"); it != defaults_.end())
            defaultFormat = attrText("VFrameFormat", it->second);
        // An unset entry means that the message has no format of its own, which is not the same as
        // an empty text.
        std::vector<std::optional<std::string>> format(msgs_.size());
        int m, s;
        for (const AttrSet &a : attrs_) {
            if (a.name == "ProtocolType") {
                // A setting for the whole file replaces the default, and the last one counts.
                if (a.object == Object::Network) protocol = attrText(a.name, a.value);
                continue;
            }
            if (a.object == Object::Message) {
                if ((m = findMessage(a.msgId)) < 0) {
                    diag(a.line, "BA_: no message " + hexId(a.msgId & 0x7FFFFFFFu));
                    continue;
                }
                if (a.name == "GenMsgCycleTime" && attrNumber(a.value, &v))
                    msgs_[std::size_t(m)].cycleTimeMs = cycleTime(v);
                else if (a.name == "VFrameFormat")
                    format[std::size_t(m)] = attrText(a.name, a.value);
            } else if (a.object == Object::Signal && a.name == "GenSigStartValue") {
                if (findSignal(a.msgId, a.target, a.line, "BA_", &m, &s) && attrNumber(a.value, &v))
                    msgs_[std::size_t(m)].signals[std::size_t(s)].startValue = v;
            }
        }
        const bool j1939Protocol = protocol == "J1939";
        for (std::size_t i = 0; i < msgs_.size(); ++i) {
            Message &msg = msgs_[i];
            if (!msg.extended) continue;
            // J1939 uses 29-bit identifiers, so standard messages were skipped above. A format
            // given for the message decides alone, even in a file whose protocol is J1939. Without
            // one, either the protocol or the default format is enough.
            if (format[i])
                msg.j1939 = *format[i] == "J1939PG";
            else
                msg.j1939 = j1939Protocol || defaultFormat == "J1939PG";
        }
    }

    // Works in stages on one message: parents from the M and mN marks, then from SG_MUL_VAL_, then
    // dropping signals whose chain does not hold, and last closing the gaps. parent holds indexes
    // from before the removal, which are renumbered at the end.
    void multiplexing(std::size_t mi)
    {
        Message &msg = msgs_[mi];
        std::vector<SigInfo> &info = info_[mi].sigs;
        const std::size_t n = msg.signals.size();
        std::vector<int> parent(n, -1);
        std::vector<std::vector<MuxRange>> ranges(n);
        std::vector<char> given(n, 0);
        int top = -1;
        // An mN mark does not name its multiplexer, so it refers to the first plain M that was not
        // dropped. An mNM does not qualify, as it needs a parent itself.
        for (std::size_t i = 0; i < n && top < 0; ++i)
            if (info[i].isMux && !info[i].muxed && !info[i].dropped) top = int(i);
        for (std::size_t i = 0; i < n; ++i) {
            msg.signals[i].isMultiplexer = info[i].isMux;
            if (info[i].muxed) {
                parent[i] = top;
                // m3 becomes the single range 3..3.
                ranges[i] = {{info[i].muxValue, info[i].muxValue}};
            }
        }
        bool any = false;
        for (const MulVal &mv : mulvals_) {
            if (mv.msgId != info_[mi].fileId) continue;
            int m, s, x;
            if (!findSignal(mv.msgId, mv.signal, mv.line, "SG_MUL_VAL_", &m, &s)) continue;
            x = msg.signalIndex(mv.mux);
            if (x < 0) {
                diag(mv.line, "SG_MUL_VAL_: no signal '" + mv.mux + "' in '" + msg.name + "'");
                continue;
            }
            any = true;
            // The first SG_MUL_VAL_ of a signal replaces what its mN mark gave. Later ones with
            // the same multiplexer add ranges, and one with a different multiplexer is reported,
            // because a signal has one parent.
            if (!given[std::size_t(s)]) {
                given[std::size_t(s)] = 1;
                parent[std::size_t(s)] = x;
                ranges[std::size_t(s)] = mv.ranges;
            } else if (parent[std::size_t(s)] == x) {
                ranges[std::size_t(s)].insert(ranges[std::size_t(s)].end(), mv.ranges.begin(),
                                              mv.ranges.end());
            } else {
                diag(mv.line, "SG_MUL_VAL_: '" + mv.signal + "' already has multiplexer '" +
                                  msg.signals[std::size_t(parent[std::size_t(s)])].name + "'");
                continue;
            }
            // Being named as a parent makes a signal a multiplexer even without an M mark.
            msg.signals[std::size_t(x)].isMultiplexer = true;
        }
        (void)any;
        // Must follow the loop above, since SG_MUL_VAL_ can supply a parent in a message that has
        // no plain M.
        for (std::size_t i = 0; i < n; ++i)
            if ((info[i].muxed || given[i]) && parent[i] < 0 && !info[i].dropped) {
                diag(info[i].line, "SG_: '" + msg.signals[i].name + "' is multiplexed but '" + msg.name +
                                       "' has no multiplexer; left out");
                info[i].dropped = true;
            }
        // Every chain must reach an always-present signal without a loop or a left-out link.
        enum : char { Unknown, Kept, Dropped, Visiting };
        std::vector<char> state(n, Unknown);
        for (std::size_t i = 0; i < n; ++i)
            if (info[i].dropped) state[i] = Dropped;
        std::vector<std::size_t> path;
        // Walks up from a signal until the answer is known and gives it to the whole path, so no
        // signal is put on a path twice. With C under B under A, and A without a parent, the walk
        // from C marks all three Kept. Had B been dropped before, C would be dropped with it.
        for (std::size_t i = 0; i < n; ++i) {
            if (state[i] != Unknown) continue;
            path.clear();
            std::size_t cur = i;
            char result;
            bool loop = false;
            for (;;) {
                if (state[cur] == Kept || state[cur] == Dropped) {
                    result = state[cur];
                    break;
                }
                // A finished walk turns its Visiting marks into Kept or Dropped, so this mark was
                // set by the current walk and the path has come back on itself. A signal that
                // names itself as multiplexer ends here too.
                if (state[cur] == Visiting) {
                    result = Dropped;
                    loop = true;
                    break;
                }
                state[cur] = Visiting;
                path.push_back(cur);
                if (parent[cur] < 0) {
                    result = Kept;
                    break;
                }
                cur = std::size_t(parent[cur]);
            }
            for (const std::size_t k : path) {
                state[k] = result;
                if (result != Dropped) continue;
                info[k].dropped = true;
                // parent[k] is a valid index here, because a signal without a parent ends its walk
                // as Kept.
                const std::string &p = msg.signals[std::size_t(parent[k])].name;
                diag(info[k].line,
                     loop ? "SG_MUL_VAL_: '" + msg.signals[k].name + "' is in a multiplexer loop; left out"
                          : "SG_: '" + msg.signals[k].name + "' left out with its multiplexer '" + p + "'");
            }
        }
        // Old index to new, -1 for a dropped signal. If signal 0 of three is dropped and 2 is
        // selected by 1, remap holds -1, 0, 1 and the muxParent of the last one becomes 0.
        std::vector<int> remap(n, -1);
        std::vector<Signal> kept;
        kept.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            if (!info[i].dropped) {
                remap[i] = int(kept.size());
                kept.push_back(std::move(msg.signals[i]));
            }
        std::size_t k = 0;
        // A pass of its own, because a parent can stand after the signal it selects and gets its
        // new index only as the first pass reaches it. The parent of a kept signal is kept too, so
        // the looked-up index is not -1.
        for (std::size_t i = 0; i < n; ++i) {
            if (info[i].dropped) continue;
            Signal &sig = kept[k++];
            sig.muxParent = parent[i] < 0 ? -1 : remap[std::size_t(parent[i])];
            sig.muxRanges = parent[i] < 0 ? std::vector<MuxRange>{} : std::move(ranges[i]);
        }
        msg.signals = std::move(kept);
    }

    // The order of declaration matters: the constructor derives p_ and e_ from b_, and members are
    // initialized in the order they are declared.
    const char *b_, *p_, *e_;
    int line_ = 1;
    int lastLine_ = 1;
    Database &db_;
    // A view into the text, used as the prefix of the current statement's error.
    std::string_view kw_;
    std::string err_;
    int errLine_ = 0;
    bool unterminated_ = false;
    std::size_t dropped_ = 0;
    // Index into msgs_ of the message that SG_ lines are added to, or -1 when none is open.
    int current_ = -1;
    bool skipSignals_ = false;

    std::vector<Message> msgs_;
    std::vector<MsgInfo> info_;
    std::unordered_map<std::uint32_t, std::size_t> byFileId_;
    std::unordered_map<std::string, AttrDef> defs_;
    std::unordered_map<std::string, AttrValue> defaults_;
    std::vector<AttrSet> attrs_;
    std::unordered_map<std::string, std::map<std::int64_t, std::string>> tables_;
    std::vector<ValRef> vals_;
    std::vector<CommentRef> comments_;
    std::vector<ValType> types_;
    std::vector<MulVal> mulvals_;
    std::vector<TxRef> txs_;
};

} // namespace

std::shared_ptr<Database> parse(std::string_view text, const std::string &fileName)
{
    auto db = std::make_shared<Database>();
    db->fileName = fileName;
    // Without this the mark's bytes, which count as letters, would join the first word, and its
    // keyword would not be recognized.
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.remove_prefix(3);
    // Declared outside the block because text, and through it the parser, points into this string
    // until run() is done.
    std::string converted;
    if (!isUtf8(text)) {
        converted = from1252(text);
        text = converted;
        db->convertedFrom1252 = true;
    }
    Parser(text, *db).run();
    // The lookup tables hold positions in messages, so they are built after run() has moved the
    // messages in.
    db->index();
    return db;
}

std::shared_ptr<Database> load(const std::string &path, std::string *error)
{
    // Binary mode leaves the bytes as they are; the parser deals with CR LF itself.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "Cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool bad = std::ferror(f);
    // Saved before fclose(), which may change errno.
    const int err = errno;
    std::fclose(f);
    if (bad) {
        if (error) *error = "Cannot read " + path + ": " + std::strerror(err);
        return nullptr;
    }
    // Problems in the text become diagnostics, so nullptr is returned for read errors alone.
    return parse(text, path);
}

} // namespace dbc
