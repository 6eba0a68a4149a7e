// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/row_json.h"

#include <algorithm>

#include "cli/json_out.h"
#include "log/local_time.h"
#include "protocol/frame.h"

namespace cli {
namespace {

// Any panel other than Rd and U is written as "rlcd".
const char* DisplayName(display::TPanel panel) {
    switch (panel) {
        case display::TPanel::Rd:
            return "rd";
        case display::TPanel::U:
            return "u";
        default:
            return "rlcd";
    }
}

// The panel a read-out control lives on; the settings indicators describe the
// meter on every panel.
bool ShownOn(const std::string& control, display::TPanel panel) {
    // Frequency and level are the settings indicators and show on every panel. The other controls
    // belong to a panel by their prefix: RD_ to Rd, U_ to U, and all the rest to Rlcd.
    if (control == "L_freq_RLC" || control == "L_Level_RLC") return true;
    if (control.starts_with("RD_")) return panel == display::TPanel::Rd;
    if (control.starts_with("U_")) return panel == display::TPanel::U;
    return panel == display::TPanel::Rlcd;
}

std::string OptionalNumber(const std::optional<double>& v) {
    return v ? JsonNumber(*v) : "null";
}

}  // namespace

const std::vector<std::string>& ReadoutColumns() {
    // This function-local static is built once on the first call. RowScreen and RowJson both index
    // by it, so readouts[i] belongs to names[i].
    static const std::vector<std::string> names{
        "L_Prim_RLC", "L_prim_n",  "L_Sec_RLC", "L_sec_n", "L_freq_RLC", "L_Level_RLC",
        "RD_Prim",    "RD_prim_R", "RD_V",      "U_Prim",  "U_vrm",      "U_pp"};
    return names;
}

TRowScreen RowScreen(const display::TScreenState& screen) {
    TRowScreen s;
    const display::TPanel panel = screen.VisiblePanel();
    s.display = DisplayName(panel);
    for (const std::string& c : ReadoutColumns())
        s.readouts.push_back(ShownOn(c, panel) ? screen.Text(c).value_or("") : "");
    return s;
}

std::string FrameHex(std::span<const std::uint8_t> frame) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // At most kFrameSize bytes are written: a longer span is cut and a shorter one is written
    // whole. Each byte gives two digits, high nibble first, so 0x3A becomes "3a".
    frame = frame.first(std::min(frame.size(), protocol::kFrameSize));
    std::string out;
    out.reserve(frame.size() * 2);
    for (std::uint8_t b : frame) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string RowJson(const logcore::TJournalRow& row, const TRowScreen& screen,
                    const std::optional<double>& deviation1,
                    const std::optional<double>& deviation2, std::span<const std::uint8_t> frame) {
    std::string j = "{\"time\":" + JsonString(logcore::IsoTimeText(row.time));
    // Any mode other than Multi is written as "single".
    j += row.mode == logcore::TLogMode::Multi ? ",\"mode\":\"multi\"" : ",\"mode\":\"single\"";
    j += ",\"position\":" + std::to_string(row.position);
    j += ",\"name\":" + JsonString(row.name) + ",\"cells\":[";
    for (std::size_t i = 0; i < row.cells.size(); ++i)
        j += (i ? "," : "") + JsonString(row.cells[i]);
    j += "],\"Rs\":" + JsonNumber(row.Rs) + ",\"Xs\":" + JsonNumber(row.Xs);
    j += ",\"Rp\":" + JsonNumber(row.Rp) + ",\"Xp\":" + JsonNumber(row.Xp);
    j += ",\"frequency_hz\":" + JsonNumber(row.frequencyHz);
    j += ",\"primary\":" + OptionalNumber(row.primary);
    j += ",\"secondary\":" + OptionalNumber(row.secondary);
    j += ",\"verdict\":" + std::to_string(row.verdict);
    // "bin" is null when the row has no band.
    j += ",\"bin\":" + (row.bin ? std::to_string(*row.bin) : std::string("null"));
    j += ",\"display\":\"";
    j += screen.display;
    j += "\",\"screen\":{";
    // The loop stops at the shorter of the readouts and the column names, so a short TRowScreen
    // gives fewer keys rather than reading past either list.
    for (std::size_t i = 0; i < screen.readouts.size() && i < ReadoutColumns().size(); ++i)
        j +=
            (i ? "," : "") + JsonString(ReadoutColumns()[i]) + ":" + JsonString(screen.readouts[i]);
    j += "},\"deviation1\":" + OptionalNumber(deviation1);
    j += ",\"deviation2\":" + OptionalNumber(deviation2);
    // screen.display is written without escaping and comes from DisplayName or the struct's
    // default. The return closes the frame string and the object and adds the newline, giving one
    // JSON line per row.
    j += ",\"frame\":\"" + FrameHex(frame);
    return j + "\"}\n";
}

}  // namespace cli
