// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_font.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QLatin1String>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QtEndian>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "bus_probe.h"

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <qpa/qplatformnativeinterface.h>
#endif

namespace {

// How long the window may wait for the portal's answer before it is shown: a running portal
// answers in a few milliseconds; one that must first be started, or a stuck bus, is not waited
// for.
constexpr std::chrono::milliseconds kFastAnswer{50};

// Reads the XSETTINGS wire format: CARD8 byte order, 3 unused, CARD32 serial, CARD32 count,
// then each setting: CARD8 type, 1 unused, CARD16 name length, the name padded to 4 bytes,
// CARD32 serial, and its value: INT32 (type 0), CARD32 length and bytes padded to 4 (type 1),
// or four CARD16 (type 2).
class SettingsReader {
public:
    explicit SettingsReader(const QByteArray& data) : data(data) {}

    bool good() const { return !failed; }
    bool at_end() const { return offset >= data.size(); }

    quint8 byte() {
        if (!has(1)) return 0;
        return quint8(data[offset++]);
    }
    quint32 card16() { return read<quint16>(); }
    quint32 card32() { return read<quint32>(); }
    QByteArray bytes(quint32 length) {
        if (!has(length)) return {};
        const QByteArray found = data.mid(offset, int(length));
        offset += int(length);
        skip((4 - length % 4) % 4);
        return found;
    }
    void skip(quint32 length) {
        if (has(length)) offset += int(length);
    }
    void set_big_endian(bool big) { big_endian = big; }

private:
    bool has(quint32 length) {
        if (failed || quint32(data.size() - offset) < length) failed = true;
        return !failed;
    }
    template <typename T>
    T read() {
        if (!has(sizeof(T))) return 0;
        const auto* at = reinterpret_cast<const uchar*>(data.constData() + offset);
        offset += int(sizeof(T));
        return big_endian ? qFromBigEndian<T>(at) : qFromLittleEndian<T>(at);
    }

    const QByteArray& data;
    int offset = 0;
    bool big_endian = false;
    bool failed = false;
};

// Pango's words for a style, variant, weight, stretch or gravity, which follow the family.
bool style_word(const QString& word) {
    static const QStringList kWords = {"normal",
                                       "roman",
                                       "oblique",
                                       "italic",
                                       "small-caps",
                                       "all-small-caps",
                                       "petite-caps",
                                       "all-petite-caps",
                                       "unicase",
                                       "title-caps",
                                       "thin",
                                       "ultra-light",
                                       "ultralight",
                                       "extra-light",
                                       "extralight",
                                       "light",
                                       "semi-light",
                                       "semilight",
                                       "demi-light",
                                       "demilight",
                                       "book",
                                       "regular",
                                       "medium",
                                       "semi-bold",
                                       "semibold",
                                       "demi-bold",
                                       "demibold",
                                       "bold",
                                       "ultra-bold",
                                       "ultrabold",
                                       "extra-bold",
                                       "extrabold",
                                       "heavy",
                                       "black",
                                       "ultra-heavy",
                                       "ultraheavy",
                                       "extra-heavy",
                                       "extraheavy",
                                       "ultra-black",
                                       "ultrablack",
                                       "extra-black",
                                       "extrablack",
                                       "ultra-condensed",
                                       "extra-condensed",
                                       "condensed",
                                       "semi-condensed",
                                       "semi-expanded",
                                       "expanded",
                                       "extra-expanded",
                                       "ultra-expanded",
                                       "not-rotated",
                                       "south",
                                       "upside-down",
                                       "north",
                                       "rotated-left",
                                       "east",
                                       "rotated-right",
                                       "west"};
    return kWords.contains(word.toLower());
}

void set_application_font(const DesktopFont& desktop) {
    QFont font = QApplication::font();
    font.setFamily(desktop.family);
    font.setPointSizeF(desktop.points);
    // Every widget without a font of its own takes it.
    QApplication::setFont(font);
    // A widget under a style sheet holds the font its rules gave it when it was polished: set
    // anew, a window's sheet polishes it and everything in it again, parents first.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QString sheet = window->styleSheet();
        if (!sheet.isEmpty()) window->setStyleSheet(sheet);
    }
}

// The _XSETTINGS_SETTINGS property of the screen's XSETTINGS manager; empty where none runs.
QByteArray read_xsettings(xcb_connection_t* connection, int screen) {
    const QByteArray selection = "_XSETTINGS_S" + QByteArray::number(screen);
    const QByteArray property = QByteArrayLiteral("_XSETTINGS_SETTINGS");
    // Both names asked at once; only_if_exists, so that nothing is made on the server.
    const xcb_intern_atom_cookie_t selection_cookie =
        xcb_intern_atom(connection, 1, uint16_t(selection.size()), selection.constData());
    const xcb_intern_atom_cookie_t property_cookie =
        xcb_intern_atom(connection, 1, uint16_t(property.size()), property.constData());
    using InternReply = std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)>;
    const InternReply selection_atom(xcb_intern_atom_reply(connection, selection_cookie, nullptr),
                                     std::free);
    const InternReply property_atom(xcb_intern_atom_reply(connection, property_cookie, nullptr),
                                    std::free);
    if (!selection_atom || !property_atom || !selection_atom->atom || !property_atom->atom)
        return {};
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection_atom->atom), nullptr),
        std::free);
    if (!owner || owner->owner == XCB_NONE) return {};
    QByteArray settings;
    // In pieces of 32 kB, up to 1 MB: a manager's settings take a few kB.
    constexpr uint32_t piece = 8192;  // in 32-bit units
    constexpr uint32_t most = 32 * piece;
    for (uint32_t offset = 0; offset < most; offset += piece) {
        // A manager that went away in between leaves a BadWindow, taken here rather than by
        // Qt's event handler, which would print it.
        xcb_generic_error_t* error = nullptr;
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, owner->owner, property_atom->atom,
                                 XCB_GET_PROPERTY_TYPE_ANY, offset, piece),
                &error),
            std::free);
        std::free(error);
        if (!reply || reply->format != 8) return {};
        settings.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                        xcb_get_property_value_length(reply.get()));
        if (reply->bytes_after == 0) return settings;
    }
    return {};
}

xcb_connection_t* qt_x_connection() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
#else
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<xcb_connection_t*>(
                        native->nativeResourceForIntegration(QByteArrayLiteral("connection")))
                  : nullptr;
#endif
}

void use_xsettings_font() {
    xcb_connection_t* connection = qt_x_connection();
    if (!connection) return;
    // The screen DISPLAY names, as Qt's X platform takes it.
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
    std::free(host);
    const std::optional<QByteArray> name =
        xsettings_string(read_xsettings(connection, screen), QByteArrayLiteral("Gtk/FontName"));
    if (!name) return;
    if (const std::optional<DesktopFont> font = parse_font_description(QString::fromUtf8(*name)))
        set_application_font(*font);
}

// A portal's Read wraps the value in a variant of its own (before its ReadOne).
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Asks the desktop settings portal for GNOME's font and text scaling, once the session bus has
// answered, and sets the font when both answers are in. Lives as long as the application.
class PortalFont : public QObject {
public:
    explicit PortalFont(QObject* parent) : QObject(parent) {
        probe = std::make_unique<BusProbe>(session_bus_address(), [this] {
            // Not from within the probe's own notifier.
            QMetaObject::invokeMethod(this, &PortalFont::ask, Qt::QueuedConnection);
        });
    }

private:
    void ask() {
        probe.reset();
        read(QStringLiteral("font-name"), [this](const QVariant& value) {
            if (value.userType() == QMetaType::QString) description = value.toString();
        });
        read(QStringLiteral("text-scaling-factor"), [this](const QVariant& value) {
            bool ok = false;
            const double factor = value.toDouble(&ok);
            if (ok) scaling = factor;
        });
    }

    // Qt's own sessionBus() is left unconnected once the accessibility gate has built Qt's
    // bridge: the program's own connection, made now that the bus has answered.
    static QDBusConnection session_bus() {
        return QDBusConnection::connectToBus(session_bus_address(), QLatin1String(kSessionBusName));
    }

    template <typename Take>
    void read(const QString& key, Take take) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
        call << QStringLiteral("org.gnome.desktop.interface") << key;
        ++pending;
        auto* watcher = new QDBusPendingCallWatcher(session_bus().asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, take](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *done;
                    if (!reply.isError()) take(unwrapped(reply.value().variant()));
                    if (--pending == 0) answered();
                });
    }

    void answered() {
        done = true;
        if (const std::optional<DesktopFont> font = parse_font_description(description, scaling))
            set_application_font(*font);
        if (waiting) waiting->quit();
    }

public:
    // Runs the event loop until the answer is in or `most` has passed, whichever comes first.
    void wait(std::chrono::milliseconds most) {
        if (done) return;
        QEventLoop loop;
        QTimer::singleShot(most, &loop, &QEventLoop::quit);
        waiting = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        waiting = nullptr;
    }

private:
    bool done = false;
    QEventLoop* waiting = nullptr;
    std::unique_ptr<BusProbe> probe;
    int pending = 0;
    QString description;
    double scaling = 1;
};

}  // namespace

std::optional<QByteArray> xsettings_string(const QByteArray& settings, const QByteArray& name) {
    SettingsReader reader(settings);
    const quint8 order = reader.byte();
    // X's LSBFirst and MSBFirst.
    if (order > 1) return std::nullopt;
    reader.set_big_endian(order == 1);
    reader.skip(3);
    reader.card32();  // the serial
    const quint32 count = reader.card32();
    for (quint32 i = 0; i < count && reader.good(); ++i) {
        const quint8 type = reader.byte();
        reader.skip(1);
        const QByteArray setting = reader.bytes(reader.card16());
        reader.card32();  // the serial of its last change
        switch (type) {
            case 0: reader.skip(4); break;
            case 1: {
                const QByteArray value = reader.bytes(reader.card32());
                if (reader.good() && setting == name) return value;
                break;
            }
            case 2: reader.skip(8); break;
            default:
                // A type of unknown size: nothing after it can be read.
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<DesktopFont> parse_font_description(const QString& description, double scaling) {
    if (!(scaling > 0)) return std::nullopt;
    QStringList words = description.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return std::nullopt;
    // The size comes last; a number alone, in points ("12px" is in pixels).
    bool ok = false;
    const double points = words.takeLast().toDouble(&ok);
    if (!ok || !(points > 0)) return std::nullopt;
    // The style words after the family, where a comma ends no family.
    while (!words.isEmpty() && !words.last().endsWith(QLatin1Char(',')) && style_word(words.last()))
        words.removeLast();
    const QString family = words.join(QLatin1Char(' ')).section(QLatin1Char(','), 0, 0).trimmed();
    if (family.isEmpty()) return std::nullopt;
    return DesktopFont{family, points * scaling};
}

void use_desktop_font() {
    // Qt's generic theme, taken where the GTK theme was left out, sets "Sans Serif" at 9 pt; any
    // other theme gives the desktop's font itself.
    if (QGuiApplication::desktopSettingsAware()) return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        use_xsettings_font();
    else if (platform.startsWith(QLatin1String("wayland")))
        // The window is shown in the desktop's font where the answer comes at once, as from a
        // portal already running; a later one lays the window out anew.
        (new PortalFont(qApp))->wait(kFastAnswer);
}
