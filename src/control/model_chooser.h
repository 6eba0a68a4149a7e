// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QEvent;
class QFrame;
class QGroupBox;
class QRadioButton;
class QWidget;

// The meter model chooser (P16): four model buttons over the connection log,
// opened by a click on the log until the meter is connected, closed when the
// pointer leaves it.
class ModelChooser : public QObject {
    Q_OBJECT

  public:
    explicit ModelChooser(QObject* parent);

    // P16 with RG1 and RB1..RB4 (RB1 checked), hidden; the window places it.
    QFrame* Build(QWidget* parent);

    QFrame* P16 = nullptr;
    QGroupBox* RG1 = nullptr;
    QRadioButton *RB1 = nullptr, *RB2 = nullptr, *RB3 = nullptr, *RB4 = nullptr;

    // A click on the connection log.
    void Memo1Click();
    // Once connected, the connection log no longer opens the chooser.
    void DisableModelChooserClick() { memoClickEnabled_ = false; }
    void SetShown(bool shown);
    // Checks model button `index` (0..3); true when it was not checked before,
    // so its click handling is still to run.
    bool Check(int index);

  signals:
    // The user clicked model button `index` (0..3).
    void Clicked(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool memoClickEnabled_ = true;
};
