// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/publish_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "mqtt/broker_address.h"

using namespace i18n::mqtttext;

// Checks run in a fixed order and the first one that fails is returned, so only one reason is
// shown at a time. An empty address is refused only when publishing is on. With publishing off and
// no address, the bench, CA file and password file are not checked at all. A CA file with an
// address whose parse reports no TLS gives CaWithoutTls.
std::optional<int> PublishSettingsRefusal(const settings::TPublishSettings& s) {
    if (s.url.empty()) return s.publish ? std::optional<int>(NoAddress) : std::nullopt;
    std::string error;
    // The parser's error text is not used here; only whether an address came back and its tls flag
    // matter.
    const auto address = mqtt::ParseBrokerAddress(s.url, error);
    if (!address) return BadAddress;
    // An empty bench name passes; only a non-empty one goes through BenchNameOk.
    if (!s.bench.empty() && !mqtt::BenchNameOk(s.bench)) return BadBench;
    if (!s.caFile.empty() && !address->tls) return CaWithoutTls;
    if (!s.passwordFile.empty() && s.user.empty()) return PasswordWithoutUser;
    return std::nullopt;
}

PublishDialog::PublishDialog(QWidget* parent, const i18n::TLexicons& lexicons,
                             const settings::TPublishSettings& current)
    : QDialog(parent), lexicons_(lexicons) {
    setObjectName("PublishDialog");
    setWindowTitle(Text(WindowTitle));
    publish_ = new QCheckBox(Text(Publish), this);
    publish_->setObjectName("PublishOn");
    publish_->setChecked(current.publish);
    // Builds one line edit as a child of the dialog, filled from the current settings. A hint of
    // -1 gives no placeholder, as for the user box. The minimum width is that of 46 'x' characters
    // in the edit's own font.
    auto edit = [this](const char* name, const std::string& value, int hint) {
        auto* e = new QLineEdit(QString::fromStdString(value), this);
        e->setObjectName(name);
        if (hint >= 0) e->setPlaceholderText(Text(hint));
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(46, 'x')));
        return e;
    };
    address_ = edit("PublishAddress", current.url, AddressHint);
    bench_ = edit("PublishBench", current.bench, BenchHint);
    caFile_ = edit("PublishCaFile", current.caFile, CaFileHint);
    user_ = edit("PublishUser", current.user, -1);
    passwordFile_ = edit("PublishPasswordFile", current.passwordFile, PasswordFileHint);
    readings_ = new QCheckBox(Text(Readings), this);
    readings_->setObjectName("PublishReadings");
    readings_->setChecked(current.readings);
    refusal_ = new QLabel(this);
    refusal_->setObjectName("PublishRefusal");
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet("color: #b00000");
    refusal_->hide();

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(Text(Ok), QDialogButtonBox::AcceptRole);
    ok_->setObjectName("PublishOk");
    ok_->setDefault(true);
    cancel_ = buttons->addButton(Text(Cancel), QDialogButtonBox::RejectRole);
    cancel_->setObjectName("PublishCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &PublishDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublishDialog::reject);
    // Typing again hides the last refusal.
    for (QLineEdit* e : {address_, bench_, caFile_, user_, passwordFile_})
        connect(e, &QLineEdit::textEdited, refusal_, &QLabel::hide);

    auto* form = new QFormLayout;
    // Each label becomes the buddy of its edit, so a mnemonic in the label moves the focus to that
    // field.
    auto row = [&](int label, QLineEdit* e) {
        auto* l = new QLabel(Text(label), this);
        l->setBuddy(e);
        form->addRow(l, e);
    };
    row(Address, address_);
    row(Bench, bench_);
    row(CaFile, caFile_);
    row(User, user_);
    row(PasswordFile, passwordFile_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(publish_);
    column->addLayout(form);
    column->addWidget(readings_);
    column->addWidget(refusal_);
    column->addWidget(buttons);
    // SetFixedSize ties the dialog to its layout's size hint. It grows when the refusal line
    // appears and cannot be resized by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // Top to bottom, as they are laid out.
    QWidget* order[] = {publish_,      address_,  bench_, caFile_, user_,
                        passwordFile_, readings_, ok_,    cancel_};
    // Links neighbours pairwise, from publish_ to address_ through ok_ to cancel_: eight links for
    // the nine widgets.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    // The focus starts in the address field even though the checkbox comes first in the tab order.
    address_->setFocus();
}

QString PublishDialog::Text(int item) const {
    return QString::fromStdString(lexicons_.Dmqtt.GetItem(item));
}

// Every text field is trimmed, so surrounding spaces never reach the saved settings or the refusal
// check; an address of spaces counts as empty.
settings::TPublishSettings PublishDialog::Settings() const {
    settings::TPublishSettings s;
    s.publish = publish_->isChecked();
    s.url = address_->text().trimmed().toStdString();
    s.bench = bench_->text().trimmed().toStdString();
    s.caFile = caFile_->text().trimmed().toStdString();
    s.user = user_->text().trimmed().toStdString();
    s.passwordFile = passwordFile_->text().trimmed().toStdString();
    s.readings = readings_->isChecked();
    return s;
}

// Checks what the dialog shows now. On a refusal the dialog stays open with the reason, and Cancel
// still closes it.
void PublishDialog::accept() {
    if (const auto refusal = PublishSettingsRefusal(Settings())) {
        refusal_->setText(Text(*refusal));
        refusal_->show();
        // Tall enough for its lines at the dialog's width, and at the
        // narrower one its size hint assumes.
        layout()->activate();
        refusal_->setMinimumHeight(
            std::max(refusal_->heightForWidth(refusal_->width()), refusal_->sizeHint().height()));
        return;
    }
    QDialog::accept();
}
