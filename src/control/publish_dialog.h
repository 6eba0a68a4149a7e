// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <optional>

#include "i18n/lexicon.h"
#include "settings/publish_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Why settings cannot be taken, as a Dmqtt item; none when they can. An
// address is checked whenever one is given, also with publishing off.
std::optional<int> PublishSettingsRefusal(const settings::TPublishSettings& s);

// The small dialog of the window's publishing: on or off, the broker's address
// with the topic prefix, the bench name, TLS, the login and where the password
// is. Enter is OK, Esc cancels and changes nothing; settings that cannot be
// used are refused here with a line saying why, and the dialog stays open.
class PublishDialog : public QDialog {
    Q_OBJECT

  public:
    PublishDialog(QWidget* parent, const i18n::TLexicons& lexicons,
                  const settings::TPublishSettings& current);

    settings::TPublishSettings Settings() const;

    QCheckBox* PublishBox() const { return publish_; }
    QLineEdit* AddressBox() const { return address_; }
    QLineEdit* BenchBox() const { return bench_; }
    QLineEdit* CaFileBox() const { return caFile_; }
    QLineEdit* UserBox() const { return user_; }
    QLineEdit* PasswordFileBox() const { return passwordFile_; }
    QCheckBox* ReadingsBox() const { return readings_; }
    QLabel* Refusal() const { return refusal_; }
    QPushButton* OkButton() const { return ok_; }

  public slots:
    void accept() override;

  private:
    QString Text(int item) const;

    const i18n::TLexicons& lexicons_;
    QCheckBox* publish_;
    QLineEdit* address_;
    QLineEdit* bench_;
    QLineEdit* caFile_;
    QLineEdit* user_;
    QLineEdit* passwordFile_;
    QCheckBox* readings_;
    QLabel* refusal_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
