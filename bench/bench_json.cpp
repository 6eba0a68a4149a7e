// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what writing decode's JSON costs next to decoding the frames: the
// same object (state, screen texts, settings) written by hand as decode does
// and through Qt's QJsonDocument, per frame. No assertions.
//
//   bench_json [rounds]    (a round is 1000 frames)
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cli/json_out.h"
#include "display/screen_state.h"
#include "protocol/frame.h"
#include "protocol/settings.h"

namespace {

using bench::SampleFrames;
using bench::SecondsFor;

using namespace std::string_view_literals;

// Pairs a control with its key name, so each frame's loop writes keys without looking up names.
struct TControlKey {
    display::TControl control;
    std::string name;
};

// Resolves the names once, in RlcdControls' order, which sets the key order of the screen object
// in ByHand. Each name's lookup is dereferenced unchecked, so each listed name is expected to
// resolve.
std::vector<TControlKey> Controls() {
    std::vector<TControlKey> out;
    for (const std::string& name : display::RlcdControls())
        out.push_back({*display::ControlByName(name), name});
    return out;
}

// The object as decode writes it: straight onto the end of a buffer.
void ByHand(cli::TOutBuffer& j, const display::TScreenState& screen,
            const std::vector<TControlKey>& controls) {
    // Read after Feed, so the figures are those of the frame just decoded.
    const protocol::TMeterState& st = screen.State();
    j += "{\"accepted\":true,\"mode\":"sv;
    cli::AppendJsonInt(j, st.DisplayMode);
    j += ",\"panel\":"sv;
    cli::AppendJsonString(j, display::PanelName(screen.VisiblePanel()));
    j += ",\"screen\":{"sv;
    // Puts a comma before every key but the first; the same pattern joins the settings array
    // below.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (i) j += ',';
        cli::AppendJsonString(j, controls[i].name);
        j += ':';
        // The text goes in as screen.Text returns it; any handling of an absent text is left to
        // AppendJsonText.
        cli::AppendJsonText(j, screen.Text(controls[i].control));
    }
    j += "},\"state\":{\"Rs\":"sv;
    cli::AppendJsonNumber(j, st.Rs);
    j += ",\"Xs\":"sv;
    cli::AppendJsonNumber(j, st.Xs);
    j += ",\"Rp\":"sv;
    cli::AppendJsonNumber(j, st.Rp);
    j += ",\"Xp\":"sv;
    cli::AppendJsonNumber(j, st.Xp);
    j += ",\"Z\":"sv;
    cli::AppendJsonNumber(j, st.Z);
    j += ",\"PhaseDeg\":"sv;
    cli::AppendJsonNumber(j, st.PhaseDeg);
    j += ",\"FrequencyHz\":"sv;
    cli::AppendJsonInt(j, st.FrequencyHz);
    j += ",\"settings\":["sv;
    // The settings go out as a JSON array of integers, one per byte, nested inside state.
    const auto& bytes = screen.Settings().bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) j += ',';
        cli::AppendJsonInt(j, bytes[i]);
    }
    // Closes the state object and then the outer object. The newline ends the record as one JSON
    // line.
    j += "]}}\n"sv;
}

// The same object through the library: a document built, then serialised.
void ByLibrary(std::string& out, const display::TScreenState& screen,
               const std::vector<TControlKey>& controls) {
    // Builds the same fields as ByHand. QJsonObject orders its keys by itself, so the output need
    // not follow ByHand's key order, even though it holds the same values.
    const protocol::TMeterState& st = screen.State();
    QJsonObject o;
    o.insert(QLatin1StringView("accepted"), true);
    o.insert(QLatin1StringView("mode"), st.DisplayMode);
    o.insert(QLatin1StringView("panel"),
             QLatin1StringView(display::PanelName(screen.VisiblePanel())));
    QJsonObject s;
    for (const TControlKey& c : controls) {
        const auto text = screen.Text(c.control);
        // An absent text becomes JSON null, because a default QJsonValue is null.
        s.insert(QString::fromStdString(c.name),
                 text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue());
    }
    o.insert(QLatin1StringView("screen"), s);
    QJsonObject state;
    state.insert(QLatin1StringView("Rs"), st.Rs);
    state.insert(QLatin1StringView("Xs"), st.Xs);
    state.insert(QLatin1StringView("Rp"), st.Rp);
    state.insert(QLatin1StringView("Xp"), st.Xp);
    state.insert(QLatin1StringView("Z"), st.Z);
    state.insert(QLatin1StringView("PhaseDeg"), st.PhaseDeg);
    state.insert(QLatin1StringView("FrequencyHz"), st.FrequencyHz);
    QJsonArray settings;
    // Cast to int so each byte is stored as a JSON number.
    for (const auto b : screen.Settings().bytes) settings.append(static_cast<int>(b));
    state.insert(QLatin1StringView("settings"), settings);
    o.insert(QLatin1StringView("state"), state);
    // Compact leaves out the indentation and newlines, which keeps the text comparable with the
    // by-hand line.
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    // Appends rather than replaces: out grows over a round and is cleared only by pass.
    out.append(json.constData(), static_cast<std::size_t>(json.size()));
    out += '\n';
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // A round is these 1000 frames, fed in the same order each time.
    const auto frames = SampleFrames(1000, 0.37f, 0.11f);
    const auto controls = Controls();
    i18n::TLexicons lexicons;
    display::TScreenState screen(lexicons, {".", ""});
    screen.Start(protocol::TMeterModel::Ks15);

    // Each way over all frames in turn, so no clock is read per frame.
    cli::TOutBuffer hand;
    std::string library;
    std::size_t bytes = 0;
    // Feeds every frame and calls write after each, so each pass time includes decoding. The JSON
    // cost is that time less the time of the feed-only pass. The screen is not restarted between
    // passes; each pass goes on from the state the last one left.
    const auto pass = [&](auto&& write) {
        return SecondsFor([&] {
            for (int r = 0; r < rounds; ++r) {
                for (const auto& frame : frames) {
                    screen.Feed(frame);
                    write();
                }
                // Only the by-hand pass fills hand, so bytes keeps the size of one round's JSON,
                // covering all 1000 frames. That figure is divided by frames.size() when printed.
                if (!hand.empty()) bytes = hand.size();
                // Clearing once a round keeps the buffers from growing across rounds.
                hand.clear();
                library.clear();
            }
        });
    };
    const double feed = pass([] {});
    const double byHand = pass([&] { ByHand(hand, screen, controls); });
    const double byLibrary = pass([&] { ByLibrary(library, screen, controls); });
    // Frames decoded per pass: for example, 200 rounds × 1000 frames = 200 000.
    const double n = static_cast<double>(rounds) * static_cast<double>(frames.size());
    std::printf("decoding a frame:               %.3f us\n", 1e6 * feed / n);
    std::printf("and its JSON by hand:           %.3f us (%.0f bytes)\n", 1e6 * byHand / n,
                static_cast<double>(bytes) / static_cast<double>(frames.size()));
    std::printf("and its JSON through QJsonDocument: %.3f us\n", 1e6 * byLibrary / n);
    std::printf("JSON alone: by hand %.3f us, through the library %.3f us (%.1fx)\n",
                1e6 * (byHand - feed) / n, 1e6 * (byLibrary - feed) / n,
                (byLibrary - feed) / std::max(byHand - feed, 1e-9));
    // A ratio of times: by hand 2 s against the library 4 s prints 50%.
    std::printf("throughput through the library: %.0f%% of by hand\n", 100.0 * byHand / byLibrary);
    return 0;
}
