/*
 * Keeps the SET switches that are on as a set of names, starting from the seven a new connection
 * has on. It turns that set into the @@OPTIONS mask by OR-ing a fixed bit for each listed name
 * that is on.
 */
#include "sqlengine/SessionOptions.h"

namespace sqlengine {

namespace {

struct OptionBit {
    const char* name;
    int bit;
};

// Each name has its own power of two. The constructor's defaults give 8+16+32+64+256+1024+4096 =
// 5496.
constexpr OptionBit kBits[] = {
    {"implicit_transactions", 2},
    {"cursor_close_on_commit", 4},
    {"ansi_warnings", 8},
    {"ansi_padding", 16},
    {"ansi_nulls", 32},
    {"arithabort", 64},
    {"arithignore", 128},
    {"quoted_identifier", 256},
    {"nocount", 512},
    {"ansi_null_dflt_on", 1024},
    {"ansi_null_dflt_off", 2048},
    {"concat_null_yields_null", 4096},
    {"numeric_roundabort", 8192},
    {"xact_abort", 16384},
};

}  // namespace

// As a client library leaves a new connection.
SessionOptions::SessionOptions()
    : on_ {"ansi_warnings",
           "ansi_padding",
           "ansi_nulls",
           "arithabort",
           "quoted_identifier",
           "ansi_null_dflt_on",
           "concat_null_yields_null"}
{
}

void SessionOptions::setSwitch(const std::string& name, bool on)
{
    if (name == "ansi_defaults") {
        // Each part is set on its own. ansi_defaults itself is never stored, so isOn reports it
        // off.
        for (const char* part :
             {"ansi_nulls", "ansi_null_dflt_on", "ansi_padding", "ansi_warnings",
              "cursor_close_on_commit", "implicit_transactions", "quoted_identifier"})
            setSwitch(part, on);
        return;
    }
    if (on)
        on_.insert(name);
    else
        on_.erase(name);
    // The two null-default switches exclude each other. Turning one on drops the other, while
    // turning one off leaves the other as it was.
    if (on && name == "ansi_null_dflt_on")
        on_.erase("ansi_null_dflt_off");
    if (on && name == "ansi_null_dflt_off")
        on_.erase("ansi_null_dflt_on");
}

int SessionOptions::bits() const
{
    int bits = 0;
    for (const OptionBit& b : kBits)
        if (isOn(b.name))
            bits |= b.bit;
    return bits;
}

}  // namespace sqlengine
