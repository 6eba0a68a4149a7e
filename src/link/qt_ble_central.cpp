// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/qt_ble_central.h"

#include <QBluetoothLocalDevice>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QLowEnergyDescriptor>

namespace {

// Client configuration values (little-endian bit 0: notify, bit 1: indicate).
const QByteArray kEnableNotification = QByteArray::fromHex("0100");
const QByteArray kEnableIndication = QByteArray::fromHex("0200");

// The address is compared only when the first device has one; otherwise both identifiers must be
// non-null and equal, so two entries with neither never count as the same device.
bool SameDevice(const QBluetoothDeviceInfo& a, const QBluetoothDeviceInfo& b) {
    // Some platforms hide the address and give a per-host identifier instead.
    if (!a.address().isNull()) return a.address() == b.address();
    return !a.deviceUuid().isNull() && a.deviceUuid() == b.deviceUuid();
}

// The address in a BlueZ device path (".../dev_C8_FD_19_4A_20_5B"), or null.
QBluetoothAddress AddressOfBluezPath(const QString& path) {
    // The last path segment, "dev_" followed by underscore-joined octets, becomes the
    // colon-separated address.
    const QString last = path.section('/', -1);
    // Paths that are not device paths, such as an adapter's, give a null address, which
    // OnBluezProperties ignores.
    if (!last.startsWith("dev_")) return {};
    return QBluetoothAddress(last.mid(4).replace('_', ':'));
}

}  // namespace

QtBleCentral::QtBleCentral(QObject* parent) : QObject(parent) {
    setupWatchdog_.setSingleShot(true);
    setupWatchdog_.setInterval(kLinkSetupTimeoutMs);
    // A link whose setup outlasts kLinkSetupTimeoutMs is dropped and reported like a lost link.
    connect(&setupWatchdog_, &QTimer::timeout, this, &QtBleCentral::LinkLost);
#ifdef Q_OS_LINUX
    // Qt's BlueZ back-end reports a device once, with the name known then, and
    // passes on no later name (it comes in a scan response, as a property
    // change): a meter first seen without its name would never be chosen.
    QDBusConnection::systemBus().connect("org.bluez", QString(), "org.freedesktop.DBus.Properties",
                                         "PropertiesChanged", this,
                                         SLOT(OnBluezProperties(QDBusMessage)));
#endif
}

void QtBleCentral::OnBluezProperties(const QDBusMessage& message) {
    // Property changes are used only while a search is running.
    if (!agent_ || !agent_->isActive()) return;
    const QList<QVariant> args = message.arguments();
    // The first argument names the changed interface and the second holds the changed properties;
    // only Device1 changes are read.
    if (args.size() < 2 || args[0].toString() != QLatin1String("org.bluez.Device1")) return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args[1]);
    // The alias is what Qt reports as the name; it follows the name unless a user set one.
    const QString name = changed.value("Alias", changed.value("Name")).toString();
    const QBluetoothAddress address = AddressOfBluezPath(message.path());
    if (name.isEmpty() || address.isNull()) return;
    for (QBluetoothDeviceInfo& known : devices_) {
        // Only devices already listed under that address and with a different name are updated, so
        // the same name causes no new report.
        if (known.address() != address || known.name() == name) continue;
        known.setName(name);
        gate_.Post([](BleCentralEvents& e) { e.BLEDiscoverLEDevice(); });
    }
}

QtBleCentral::~QtBleCentral() {
    // The gate is closed first so the teardown below reports nothing to the events receiver.
    gate_.SetOpen(false);
    if (agent_) agent_->disconnect(this);
    DropLink();
}

TBleFailure QtBleCentral::FailureOf(QBluetoothDeviceDiscoveryAgent::Error error) {
    using E = QBluetoothDeviceDiscoveryAgent;
    switch (error) {
        case E::PoweredOffError:
            return TBleFailure::RadioOff;
        case E::InvalidBluetoothAdapterError:
            return TBleFailure::NoRadio;
        case E::InputOutputError:
            // BlueZ reports a missing adapter and a missing daemon this way.
            return QBluetoothLocalDevice::allDevices().isEmpty() ? TBleFailure::NoRadio
                                                                 : TBleFailure::Other;
        case E::MissingPermissionsError:
        case E::LocationServiceTurnedOffError:
            return TBleFailure::PermissionRefused;
        case E::UnsupportedPlatformError:
        case E::UnsupportedDiscoveryMethod:
            return TBleFailure::Unsupported;
        default:
            return TBleFailure::Other;
    }
}

void QtBleCentral::SetEnabled(bool enabled) {
    // Enabling only lets events through again; disabling also stops any search and drops the link.
    gate_.SetOpen(enabled);
    if (enabled) return;
    if (agent_ && agent_->isActive()) agent_->stop();
    DropLink();
}

TDiscoveryStart QtBleCentral::StartDiscovery(int timeoutMs) {
    // Any previous link, device list and chosen device are cleared, so indices from an earlier
    // search cannot select a device.
    DropLink();
    devices_.clear();
    chosen_ = {};
    // A fresh agent each time: an agent keeps some errors and refuses to start again.
    if (agent_) {
        agent_->disconnect(this);
        agent_->stop();
        // The old agent is deleted later and detached first, so its last signals reach nothing.
        agent_->deleteLater();
    }
    agent_ = new QBluetoothDeviceDiscoveryAgent(this);
    agent_->setLowEnergyDiscoveryTimeout(timeoutMs);
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            &QtBleCentral::OnDeviceDiscovered);
    // A name can arrive after the device itself (in a later scan response).
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [this](const QBluetoothDeviceInfo& info) { OnDeviceDiscovered(info); });
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::finished, this,
            [this] { gate_.Post([](BleCentralEvents& e) { e.BLEEndDiscoverDevices(); }); });
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            &QtBleCentral::OnDiscoveryError);

    // While start() runs, errors it raises at once are returned by this method rather than also
    // posted by OnDiscoveryError.
    starting_ = true;
    agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    starting_ = false;
    if (agent_->isActive() && agent_->error() == QBluetoothDeviceDiscoveryAgent::NoError)
        return TDiscoveryStart::Started;
    lastFailure_ = FailureOf(agent_->error());
    // Failures with a known cause give CannotStart, and any other failure gives Error; LastFailure
    // keeps the cause.
    return lastFailure_ == TBleFailure::Other ? TDiscoveryStart::Error
                                              : TDiscoveryStart::CannotStart;
}

void QtBleCentral::OnDiscoveryError(QBluetoothDeviceDiscoveryAgent::Error error) {
    if (starting_) return;  // StartDiscovery reports it
    const TBleFailure why = FailureOf(error);
    gate_.Post([why](BleCentralEvents& e) { e.BLEDiscoveryFailed(why); });
}

void QtBleCentral::OnDeviceDiscovered(const QBluetoothDeviceInfo& info) {
    for (QBluetoothDeviceInfo& known : devices_) {
        if (!SameDevice(known, info)) continue;
        // Reported again: only a name that arrived late is news.
        const bool renamed = known.name() != info.name();
        // The stored entry takes the newer report, while its place in the list and so its index
        // stay the same.
        known = info;
        if (renamed) gate_.Post([](BleCentralEvents& e) { e.BLEDiscoverLEDevice(); });
        return;
    }
    // New devices are appended, so the list is in discovery order.
    devices_.append(info);
    gate_.Post([](BleCentralEvents& e) { e.BLEDiscoverLEDevice(); });
}

void QtBleCentral::CancelDiscovery() {
    if (!agent_) return;
    // Nothing more from this search: neither devices still queued nor its end.
    agent_->disconnect(this);
    // The agent is detached, so its errors are no longer reported either; it stays until the next
    // StartDiscovery replaces it.
    if (agent_->isActive()) agent_->stop();
    gate_.Reset();
}

QStringList QtBleCentral::DiscoveredDevices() const {
    QStringList names;
    // Names are listed in the devices_ order, so index i here is index i for ChooseDevice; an
    // unnamed device gives an empty string.
    for (const QBluetoothDeviceInfo& d : devices_) names.append(d.name());
    return names;
}

void QtBleCentral::ChooseDevice(int index) {
    // An out-of-range index yields a default, invalid device info, which DiscoverServices answers
    // with an empty services report.
    chosen_ = devices_.value(index);
}

void QtBleCentral::DiscoverServices() {
    DropLink();
    if (!chosen_.isValid()) {
        gate_.Post([](BleCentralEvents& e) { e.BLEServicesDiscovered({}); });
        return;
    }
    // Each handler compares its controller with controller_, so signals from a controller that has
    // since been replaced are ignored.
    QLowEnergyController* c = QLowEnergyController::createCentral(chosen_, this);
    controller_ = c;
    connect(c, &QLowEnergyController::connected, this, [this, c] {
        // Services are discovered only after the connection is up; their list then goes to the
        // receiver through the gate.
        if (c == controller_) c->discoverServices();
    });
    connect(c, &QLowEnergyController::discoveryFinished, this, [this, c] {
        if (c != controller_) return;
        services_ = c->services();
        gate_.Post([s = services_](BleCentralEvents& e) { e.BLEServicesDiscovered(s); });
    });
    connect(c, &QLowEnergyController::errorOccurred, this, [this, c] {
        if (c == controller_) LinkLost();
    });
    connect(c, &QLowEnergyController::disconnected, this, [this, c] {
        if (c == controller_) LinkLost();
    });
    // The watchdog covers connecting, service discovery and subscribing, until the configuration
    // descriptor write succeeds.
    setupWatchdog_.start();
    c->connectToDevice();
}

bool QtBleCentral::HasService(const QBluetoothUuid& service) const {
    // Without a controller, meaning no link, this is false whatever services_ held.
    return controller_ && services_.contains(service);
}

bool QtBleCentral::Subscribe(const QBluetoothUuid& service, const QBluetoothUuid& characteristic) {
    if (!HasService(service)) return false;
    // A repeated call creates no second service object and reports success.
    if (service_) return true;  // one subscription per link
    QLowEnergyService* s = controller_->createServiceObject(service, this);
    if (!s) return false;
    service_ = s;
    // The wanted characteristic is kept both to filter notifications and to find the
    // characteristic once details are known.
    wanted_ = characteristic;
    connect(s, &QLowEnergyService::stateChanged, this,
            [this, s](QLowEnergyService::ServiceState st) {
                if (s == service_) OnServiceState(st);
            });
    connect(s, &QLowEnergyService::characteristicChanged, this,
            [this, s](const QLowEnergyCharacteristic& ch, const QByteArray& value) {
                if (s != service_ || ch.uuid() != wanted_) return;
                gate_.Post([value](BleCentralEvents& e) { e.BLECharacteristicRead(value); });
            });
    connect(
        s, &QLowEnergyService::descriptorWritten, this,
        [this, s](const QLowEnergyDescriptor& d, const QByteArray&) {
            // Only the first write of the configuration descriptor on a link completes setup; up_
            // makes later writes pass unnoticed.
            if (s != service_ || up_ ||
                d.uuid() != QBluetoothUuid(
                                QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration))
                return;
            up_ = true;
            setupWatchdog_.stop();
            gate_.Post([](BleCentralEvents& e) { e.BLEConnect(); });
        });
    // Errors once the link is up come from writes; commands have no answer anyway.
    connect(s, &QLowEnergyService::errorOccurred, this, [this, s] {
        if (s == service_ && !up_) SubscribeFailed();
    });
    // Discovering details leads through stateChanged to EnableNotifications once the service
    // reports RemoteServiceDiscovered.
    s->discoverDetails();
    return true;
}

void QtBleCentral::OnServiceState(QLowEnergyService::ServiceState state) {
    if (state == QLowEnergyService::RemoteServiceDiscovered) EnableNotifications();
}

void QtBleCentral::EnableNotifications() {
    characteristic_ = service_->characteristic(wanted_);
    const auto props = characteristic_.properties();
    const QLowEnergyDescriptor config = characteristic_.clientCharacteristicConfiguration();
    // A characteristic that is missing, or has no client configuration descriptor, cannot notify,
    // so setup fails.
    if (!characteristic_.isValid() || !config.isValid()) {
        SubscribeFailed();
        return;
    }
    // Notification is preferred; indication is used only when the characteristic offers no
    // notification.
    if (props & QLowEnergyCharacteristic::Notify)
        service_->writeDescriptor(config, kEnableNotification);
    else if (props & QLowEnergyCharacteristic::Indicate)
        service_->writeDescriptor(config, kEnableIndication);
    else
        SubscribeFailed();
}

void QtBleCentral::SubscribeFailed() {
    // Stopping the watchdog keeps it from reporting a lost link as well; the controller stays
    // until DropLink.
    setupWatchdog_.stop();
    characteristic_ = {};
    if (service_) service_->disconnect(this);
    gate_.Post([](BleCentralEvents& e) { e.BLESubscribeFailed(); });
}

void QtBleCentral::LinkLost() {
    // Without a controller the link is already dropped, so a second error or disconnect is not
    // reported twice.
    if (!controller_) return;
    // The link is dropped before the event is posted, since DropLink resets the gate.
    DropLink();
    gate_.Post([](BleCentralEvents& e) { e.BLEDisconnect(); });
}

void QtBleCentral::Disconnect() {
    DropLink();
}

void QtBleCentral::DropLink() {
    setupWatchdog_.stop();
    up_ = false;
    characteristic_ = {};
    services_.clear();
    if (service_) {
        // Signals are detached before the disconnect request, so the controller's own disconnected
        // signal cannot call LinkLost again.
        service_->disconnect(this);
        // Deletion is deferred because DropLink can run inside a handler of this service's or
        // controller's own signals.
        service_->deleteLater();
        service_ = nullptr;
    }
    if (controller_) {
        controller_->disconnect(this);
        controller_->disconnectFromDevice();
        controller_->deleteLater();
        controller_ = nullptr;
    }
    gate_.Reset();
}

bool QtBleCentral::Write(const QByteArray& bytes) {
    // Writes go out only after setup completed on a service with a valid characteristic.
    if (!service_ || !up_ || !characteristic_.isValid()) return false;
    const auto props = characteristic_.properties();
    // Without a response when the meter allows it: no round trip per command.
    if (props & QLowEnergyCharacteristic::WriteNoResponse)
        service_->writeCharacteristic(characteristic_, bytes,
                                      QLowEnergyService::WriteWithoutResponse);
    else if (props & QLowEnergyCharacteristic::Write)
        service_->writeCharacteristic(characteristic_, bytes, QLowEnergyService::WriteWithResponse);
    else
        return false;
    // true means only that the write was handed to the service; no answer is awaited.
    return true;
}
