// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/diode_pictures.h"

#include <QPainter>
#include <QPolygon>

namespace diode {
namespace {

// Background of the picture list, as the display panel shows it.
const QColor kBackground(0xB9, 0xD1, 0xEA);
// Every picture is 60 pixels wide and 80 high.
constexpr int kW = 60;
constexpr int kH = 80;

// Each picture starts from this fill, so its blank areas match the list behind it.
QPixmap Blank() {
    QPixmap pm(kW, kH);
    pm.fill(kBackground);
    return pm;
}

// Draws the two wires on the centre line: from 4 pixels below the top edge down to `top`, and from
// `bottom` to 4 pixels above the bottom edge.
void Leads(QPainter& p, int top, int bottom) {
    p.drawLine(kW / 2, 4, kW / 2, top);
    p.drawLine(kW / 2, bottom, kW / 2, kH - 4);
}

QPixmap Diode(bool pointingDown) {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(Qt::black);
    const int top = 26;
    const int bottom = 54;
    Leads(p, top, bottom);
    // The tip touches the bar. Pointing down puts the tip at y 54 and the base at y 26: a 28-wide
    // triangle from x 16 to 44, under a 30-wide bar.
    const int tip = pointingDown ? bottom : top;
    const int base = pointingDown ? top : bottom;
    p.drawPolygon(
        QPolygon({QPoint(kW / 2 - 14, base), QPoint(kW / 2 + 14, base), QPoint(kW / 2, tip)}));
    p.drawLine(kW / 2 - 15, tip, kW / 2 + 15, tip);  // the bar marks the cathode
    return pm;
}

QPixmap Resistor() {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(Qt::NoBrush);
    Leads(p, 18, 62);
    // The outlined body spans x 20 to 40 and y 18 to 62, exactly the gap the leads leave.
    p.drawRect(kW / 2 - 10, 18, 20, 44);
    return pm;
}

}  // namespace

std::array<QPixmap, 3> Pictures() {
    // Index 0 is the diode pointing down, 1 the diode pointing up and 2 the resistor.
    return {Diode(true), Diode(false), Resistor()};
}

}  // namespace diode
