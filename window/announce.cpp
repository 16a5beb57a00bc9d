// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "announce.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "show_cards.h"

namespace {
// Between the cards of an announced hand, and before its name.
constexpr const char* kCardSeparator = ", ";
constexpr const char* kNameSeparator = ". ";
}  // namespace

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
namespace {
// Qt Widgets has no live region before QAccessibleAnnouncementEvent (Qt 6.8). Screen readers speak
// a notification that appears wherever the focus is, so the announcer poses as one, named for its
// line. It is no widget and stays out of the window's tree: nothing is drawn, and Tab never
// reaches it.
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

Announcer::Announcer(QWidget* window, const std::array<QLabel*, kHandSize>& positions,
                     const std::array<QCheckBox*, kHandSize>& boxes)
    : QObject(window), positions(positions), boxes(boxes) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Qt keeps one list of factories for the process; one entry serves every announcer.
    static const bool installed = (QAccessible::installFactory(notification_for), true);
    Q_UNUSED(installed)
#endif
    QAccessible::installActivationObserver(this);
    // Queued: once the focus has moved on, and the screen reader has heard where to, a box it
    // left learns its card.
    connect(qApp, &QApplication::focusChanged, this, &Announcer::describe_boxes,
            Qt::QueuedConnection);
    describe_boxes();
}

Announcer::~Announcer() { QAccessible::removeActivationObserver(this); }

void Announcer::hand_shown(const Hand& shown, std::string_view name) {
    hand = shown;
    if (!QAccessible::isActive()) {
        return;
    }
    QStringList cards;
    for (QLabel* label : positions) {
        cards << label->accessibleName();
    }
    QString line = cards.join(kCardSeparator);
    if (!name.empty()) {
        line += kNameSeparator + QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    }
    say(line);
    describe_boxes();
}

void Announcer::say(const QString& line) {
    last = line;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(parent(), line);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    // NameChanged before ObjectShow, so that a screen reader that caches names has the new one
    // when the notification shows.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

void Announcer::describe_boxes() {
    if (!QAccessible::isActive()) {
        return;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QString card =
            hand.empty() ? QString(kCoverName) : QString::fromStdString(card_name(hand[i]));
        const QString described = boxes[i]->accessibleDescription();
        // A screen reader speaks a new description of the focused box at once, which would repeat
        // a card of the hand just announced: that box waits until the focus leaves it.
        if (boxes[i]->hasFocus() && !described.isEmpty()) {
            continue;
        }
        // Each DescriptionChanged event reaches the screen reader: send only real changes.
        if (described != card) {
            boxes[i]->setAccessibleDescription(card);
        }
    }
}

// A screen reader may start long after the window opened: the boxes are described then.
void Announcer::accessibilityActiveChanged(bool active) {
    if (active) describe_boxes();
}
