// SPDX-License-Identifier: GPL-3.0-or-later
#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "app/main.h"
#include "control/recording_control.h"
#include "control/sweep_control.h"
#include "control/sweep_fit_view.h"
#include "control/sweep_window.h"
#include "fit/sweep_points.h"
#include "support/demo_session.h"

namespace {

// The frequencies swept: both sides of the part's self-resonance near 71 kHz.
const QStringList kFrequencies{"100 Гц", "1 кГц",  "10 кГц",  "40 кГц",
                               "60 кГц", "80 кГц", "100 кГц", "150 кГц"};

void TickOnly(QListWidget* list, const QStringList& labels) {
    for (int r = 0; r < list->count(); ++r)
        list->item(r)->setCheckState(labels.contains(list->item(r)->text()) ? Qt::Checked
                                                                            : Qt::Unchecked);
}

// The dashed model curve drawn in a chart, with its colour.
QLineSeries* ModelCurve(QChart* chart) {
    for (QAbstractSeries* s : chart->series()) {
        auto* line = qobject_cast<QLineSeries*>(s);
        if (line && line->pen().style() != Qt::SolidLine && line->name().isEmpty()) return line;
    }
    return nullptr;
}

}  // namespace

// The sweep window fits the part's equivalent circuit to its sweep of the
// simulated meter, draws it, and saves it with the points.
class SweepFitWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void fitOfASweptCapacitorIsShownDrawnAndSaved() {
        DemoSession session("C=100u,esr=50m,esl=50n");
        QVERIFY(session.Show());
        QVERIFY(session.ConnectByClick("Ф"));
        TForm1& f = *session.form;
        f.recording->CB1->setCurrentIndex(0);  // the fastest report interval
        emit f.recording->CB1->activated(0);
        QTRY_COMPARE_WITH_TIMEOUT(session.meter->Meter().Settings().Rate(), 3, 3000);

        f.sweep->BSweepClick();
        SweepWindow* w = f.sweep->Window();
        SweepFitView* fit = w->Fit();
        QComboBox* model = fit->ModelBox();
        QCOMPARE(model->count(), 4);
        QCOMPARE(model->currentText(), QString("авто"));
        QCOMPARE(fit->Chooser()->title(), QString("Модель"));
        TickOnly(w->FrequencyList(), kFrequencies);
        w->ReadingsBox()->setValue(2);
        QTest::mouseClick(w->StartButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.sweep->Running(), 90000);

        // Auto picks the capacitor and gets its elements back.
        const fit::TFitOutcome* o = fit->LatestFit();
        QVERIFY(o && o->fit);
        QCOMPARE(o->fit->model, fit::TModel::Capacitor);
        QVERIFY2(std::abs(o->fit->elements[0].value / 100e-6 - 1) < 0.02,
                 qPrintable(fit->Summary()->text()));
        QVERIFY2(std::abs(o->fit->elements[1].value / 0.05 - 1) < 0.05,
                 qPrintable(fit->Summary()->text()));
        QVERIFY2(std::abs(o->fit->elements[2].value / 50e-9 - 1) < 0.05,
                 qPrintable(fit->Summary()->text()));
        QVERIFY(o->fit->resonanceInRange);
        const QString summary = fit->Summary()->text();
        for (const char* part : {"Модель: конденсатор", "C = ", "мкФ ± ", "ESL = ", "нГн",
                                 "Резонанс: ", "кГц", "Остаток (СКО): "})
            QVERIFY2(summary.contains(QString::fromUtf8(part)), qPrintable(summary));
        // The read-out is part of the plots, so a saved picture shows it.
        QVERIFY(w->Plots()->isAncestorOf(fit->Summary()));

        // The model's curves, dashed in the sweep's colour over |Z| and θ.
        QLineSeries* zModel = ModelCurve(w->ImpedanceChart());
        QLineSeries* thetaModel = ModelCurve(w->PhaseChart());
        QVERIFY(zModel && thetaModel);
        auto* measured = qobject_cast<QLineSeries*>(w->ImpedanceChart()->series().value(0));
        QCOMPARE(zModel->pen().color(), measured->color());
        QCOMPARE(thetaModel->pen().color(), measured->color());
        QVERIFY(zModel->count() > 50);
        // Through the resonance the model's |Z| falls to about the ESR.
        double least = INFINITY;
        for (const QPointF& p : zModel->points()) least = std::min(least, p.y());
        QVERIFY2(least < 0.2, qPrintable(QString::number(least)));

        // Another model forced: its residual is said to be large.
        model->setCurrentIndex(2);  // inductor
        QCOMPARE(fit->LatestFit()->fit ? fit->LatestFit()->fit->model : fit::TModel::Capacitor,
                 fit::TModel::Inductor);
        QVERIFY(fit->LatestFit()->fit->rmsPercent > 5);
        QVERIFY(fit->Summary()->text().contains("Модель: катушка"));
        model->setCurrentIndex(0);
        QCOMPARE(fit->LatestFit()->fit->model, fit::TModel::Capacitor);

        // Saved with the points: a block after the CSV's rows (which a reader
        // of the points stops before) and a sheet of its own in the workbook.
        QTemporaryDir dir;
        for (const char* name : {"p.csv", "p.xlsx"}) {
            const QString path = dir.filePath(name);
            f.sweep->SetChooser([&path](bool) { return path; });
            QTest::mouseClick(w->findChild<QPushButton*>("SweepSavePoints"), Qt::LeftButton);
            QVERIFY(QFile::exists(path));
        }
        QFile csv(dir.filePath("p.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray text = csv.readAll();
        QVERIFY2(text.contains("\r\n\r\nmodel;capacitor\r\n"), text.constData());
        QVERIFY(text.contains("\r\nesl_henry;"));
        QVERIFY(text.contains("\r\nsrf_in_range;1\r\n"));
        const fit::TSweepCsv back = fit::ReadSweepCsv(text.toStdString());
        QCOMPARE(back.problem, fit::TSweepCsv::TProblem::None);
        QCOMPARE(back.points.size(), static_cast<std::size_t>(kFrequencies.size()));

        QProcess read;
        read.start("/usr/bin/python3",
                   {"-c",
                    "import sys, openpyxl\n"
                    "wb = openpyxl.load_workbook(sys.argv[1])\n"
                    "ws = wb.worksheets[1]\n"
                    "print(ws.title)\n"
                    "print('|'.join(str(c.value) for c in ws[1]))\n"
                    "print(ws.cell(2, 1).value)\n"
                    "print(ws.cell(3, 1).value, round(ws.cell(3, 2).value * 1e6))\n",
                    dir.filePath("p.xlsx")});
        QVERIFY(read.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(read.readAllStandardOutput()).split('\n');
        QVERIFY2(lines.size() >= 4, qPrintable(read.readAllStandardError()));
        QCOMPARE(lines[0], QString("Модель"));
        QCOMPARE(lines[1], QString("Элемент|Значение|Неопределённость|Единица|Не больше"));
        QCOMPARE(lines[2], QString("Модель: конденсатор"));
        QCOMPARE(lines[3], QString("C 100"));

        // Clearing takes the model curves and the read-out away.
        QTest::mouseClick(w->findChild<QPushButton*>("SweepClear"), Qt::LeftButton);
        QVERIFY(!ModelCurve(w->ImpedanceChart()));
        QVERIFY(fit->Summary()->text().isEmpty());
    }
};

QTEST_MAIN(SweepFitWindowTest)
#include "test_sweep_fit_window.moc"
