// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "announce.h"

#include <QAccessibleObject>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
namespace {
// Qt Widgets has no live region before announcements came. A notification that appears is spoken
// by screen readers wherever the focus is, so the announcer poses as one, named for its line. It
// is no widget and stays out of the window's tree: nothing is drawn, and Tab never reaches it.
class Notification : public QAccessibleObject {
public:
    explicit Notification(Announcer* announcer) : QAccessibleObject(announcer) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? announcer()->text() : QString();
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(announcer()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    Announcer* announcer() const { return static_cast<Announcer*>(object()); }
};

QAccessibleInterface* notification_for(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(Announcer::staticMetaObject.className()))
        return new Notification(static_cast<Announcer*>(object));
    return nullptr;
}
}  // namespace
#endif

Announcer::Announcer(QWidget* window) : QObject(window) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Qt keeps one list of factories for the process; one entry serves every announcer.
    static const bool installed = (QAccessible::installFactory(notification_for), true);
    Q_UNUSED(installed)
#endif
    QAccessible::installActivationObserver(this);
}

Announcer::~Announcer() { QAccessible::removeActivationObserver(this); }

void Announcer::say(const QString& text) {
    last = text;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(parent(), text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    // The new name first, so that a screen reader that keeps the names it has read learns it
    // before the notification shows.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

void Announcer::accessibilityActiveChanged(bool active) {
    if (active) emit readerStarted();
}
