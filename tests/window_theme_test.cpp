// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's texts under a dark theme: each is drawn, in every state a player can put it in, and
// measured against its own background. The theme is given as the first argument, before the
// QApplication exists, as a desktop would set it up:
//   palette     a dark application palette
//   qt5ct       the qt5ct platform theme with its "darker" colour scheme
//   adwaita     the Adwaita-Dark style (-style Adwaita-Dark)
//   stylesheet  an application style sheet with light text on a dark grey (-stylesheet)
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window_fixture.h"

namespace {

// WCAG 2 contrast of two colours, from 1 (none) to 21 (black on white).
double relative_luminance(QColor colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}
double contrast(QColor a, QColor b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The background of a patch of text is read on its edge, which no glyph reaches: the colour of
// median luminance there, so that a gradient counts by its middle and a focus frame not at all.
// The text is the pixel that stands out from it most, the core of a glyph rather than its
// antialiased edge.
struct Reading {
    QColor text;
    QColor background;
    double ratio = 1;
};
Reading read_text(const QImage& patch) {
    std::vector<QColor> edge;
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
            if (x == 0 || y == 0 || x == patch.width() - 1 || y == patch.height() - 1)
                edge.emplace_back(patch.pixel(x, y));
    Reading reading;
    if (edge.empty()) return reading;
    const auto middle = edge.begin() + std::ptrdiff_t(edge.size() / 2);
    std::nth_element(edge.begin(), middle, edge.end(), [](QColor a, QColor b) {
        return relative_luminance(a) < relative_luminance(b);
    });
    reading.background = *middle;
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x) {
            const QColor colour(patch.pixel(x, y));
            const double ratio = contrast(colour, reading.background);
            if (ratio > reading.ratio) {
                reading.ratio = ratio;
                reading.text = colour;
            }
        }
    return reading;
}

// Where a widget draws its text, in its own coordinates: the label of a check box and the inside
// of a button, without the box or the frame, whose edges are not text.
QRect text_area(QWidget* widget) {
    QStyleOptionButton option;
    option.initFrom(widget);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        option.text = box->text();
        return widget->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, widget);
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        option.text = button->text();
        return widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget);
    }
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) return edit->viewport()->geometry();
    return widget->rect();
}

// qt5ct's own dark colour scheme.
constexpr char kQt5ctDarker[] = "/usr/share/qt5ct/colors/darker.conf";

QPalette dark_palette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
    palette.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xec));
    palette.setColor(QPalette::Button, QColor(0x37, 0x37, 0x37));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xec));
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The dark setup must have taken, or the test proves nothing.
void expect_dark_palette() {
    QVERIFY2(QApplication::palette().color(QPalette::Window).lightness() < 128,
             qPrintable(QApplication::palette().color(QPalette::Window).name()));
    QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 128);
}

// Where a theme is a plugin, what is missing for it, once the application exists: empty where
// it is installed, so that a theme that is there but does not take fails.
QString missing_qt5ct() {
    if (!QFileInfo::exists(kQt5ctDarker))
        return QString("qt5ct is not installed (no %1)").arg(kQt5ctDarker);
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (QFileInfo::exists(folder + "/platformthemes/libqt5ct.so")) return {};
    return "qt5ct is not installed (no platformthemes/libqt5ct.so in Qt's plugin folders)";
}
QString missing_adwaita() {
    if (QStyleFactory::keys().contains("Adwaita-Dark", Qt::CaseInsensitive)) return {};
    return "the Adwaita-Dark style is not installed (adwaita-qt)";
}
QString nothing_missing() { return {}; }

// A dark theme as a desktop would set it up: before the QApplication exists, through the
// environment or the arguments Qt reads, with `config` a folder of its own to write in; then,
// once the application exists, whether the theme is installed at all, what is left to do and
// the check that it took.
struct Setup {
    const char* name;
    bool (*before)(const QString& config, std::vector<std::string>& arguments);
    QString (*missing)();
    void (*after)();
};

const Setup kSetups[] = {
    {"palette", [](const QString&, std::vector<std::string>&) { return true; }, nothing_missing,
     [] {
         QApplication::setPalette(dark_palette());
         expect_dark_palette();
     }},
    {"qt5ct",
     [](const QString& config, std::vector<std::string>&) {
         const QString dir = config + "/qt5ct";
         QDir().mkpath(dir);
         QFile conf(dir + "/qt5ct.conf");
         if (!conf.open(QIODevice::WriteOnly)) return false;
         conf.write("[Appearance]\ncolor_scheme_path=" + QByteArray(kQt5ctDarker) +
                    "\ncustom_palette=true\nstyle=Fusion\n");
         qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
         qputenv("QT_QPA_PLATFORMTHEME", "qt5ct");
         return true;
     },
     missing_qt5ct, expect_dark_palette},
    {"adwaita",
     [](const QString&, std::vector<std::string>& arguments) {
         arguments.insert(arguments.end(), {"-style", "Adwaita-Dark"});
         return true;
     },
     missing_adwaita,
     [] {
         expect_dark_palette();
         QCOMPARE(QApplication::style()->objectName().toLower(), QString("adwaita-dark"));
     }},
    {"stylesheet",
     [](const QString& config, std::vector<std::string>& arguments) {
         const QString path = config + "/dark.qss";
         QFile sheet(path);
         if (!sheet.open(QIODevice::WriteOnly)) return false;
         sheet.write("QWidget{color:#e0e0e0;background-color:#2b2b2b}\n");
         arguments.insert(arguments.end(), {"-stylesheet", path.toStdString()});
         return true;
     },
     nothing_missing, [] { QVERIFY(!qApp->styleSheet().isEmpty()); }},
};

// The setup named by the first argument.
const Setup* setup = nullptr;

using State = std::function<void(QWidget*)>;
// The part of the window whose text a row measures.
using Part = QWidget* (*)(const TestMain&);

}  // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Part)

class WindowThemeTest : public QObject {
    Q_OBJECT

    WindowFixture<TestMain> fixture_;

private slots:
    void initTestCase() {
        const QString missing = setup->missing();
        if (!missing.isEmpty()) {
            // QSKIP with one argument fails clang's pedantic check of variadic macros.
            QTest::qSkip(qPrintable(missing), __FILE__, __LINE__);
            return;
        }
        QVERIFY(fixture_.make_folder());
        setup->after();
        if (QTest::currentTestFailed()) return;
        QVERIFY(fixture_.open());
        TestMain& w = fixture_.window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.messageShow->setPlainText("Full house");
        w.congratulation();
    }

    void everyTextStandsOutFromItsBackground_data() {
        QTest::addColumn<Part>("part");
        QTest::addColumn<State>("state");
        const State plain = [](QWidget*) {};
        const State focus = [](QWidget* w) { w->setFocus(Qt::TabFocusReason); };
        const State hover = [](QWidget* w) { w->setAttribute(Qt::WA_UnderMouse); };
        const State pressed = [](QWidget* w) { qobject_cast<QAbstractButton*>(w)->setDown(true); };
        const State checked = [](QWidget* w) { qobject_cast<QCheckBox*>(w)->setChecked(true); };
        const State checked_focus = [=](QWidget* w) {
            checked(w);
            focus(w);
        };
        const auto rows = [&](const QString& name, Part part,
                              std::vector<std::pair<const char*, State>> states) {
            for (const auto& [state_name, state] : states)
                QTest::newRow(qPrintable(name + ", " + state_name)) << part << state;
        };
        rows("heading", [](const TestMain& w) -> QWidget* { return w.programTitle; },
             {{"plain", plain}});
        const std::array<Part, kHandSize> boxes{
            [](const TestMain& w) -> QWidget* { return w.check_boxes()[0]; },
            [](const TestMain& w) -> QWidget* { return w.check_boxes()[1]; },
            [](const TestMain& w) -> QWidget* { return w.check_boxes()[2]; },
            [](const TestMain& w) -> QWidget* { return w.check_boxes()[3]; },
            [](const TestMain& w) -> QWidget* { return w.check_boxes()[4]; }};
        for (int i = 1; i <= kHandSize; ++i)
            rows(QString("change %1").arg(i), boxes[i - 1],
                 {{"plain", plain},
                  {"focus", focus},
                  {"hover", hover},
                  {"pressed", pressed},
                  {"checked", checked},
                  {"checked with focus", checked_focus}});
        const std::vector<std::pair<const char*, State>> button_states{
            {"plain", plain}, {"focus", focus}, {"hover", hover}, {"pressed", pressed}};
        rows(
            "card change", [](const TestMain& w) -> QWidget* { return w.button("card change"); },
            button_states);
        rows(
            "New Game", [](const TestMain& w) -> QWidget* { return w.button("New Game"); },
            button_states);
        rows("hand name", [](const TestMain& w) -> QWidget* { return w.messageShow; },
             {{"plain", plain}, {"focus", focus}});
    }
    void everyTextStandsOutFromItsBackground() {
        QFETCH(Part, part);
        QFETCH(State, state);
        TestMain& w = fixture_.window();
        QWidget* widget = part(w);
        QVERIFY(widget != nullptr);
        state(widget);
        widget->update();
        QCoreApplication::processEvents();

        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = shot.devicePixelRatio();
        const QRect area = text_area(widget).translated(widget->mapTo(&w, QPoint(0, 0)));
        const QRect device(area.topLeft() * ratio, area.size() * ratio);
        const Reading reading = read_text(shot.copy(device));
        qInfo("%s: %s on %s, %.1f:1", QTest::currentDataTag(), qPrintable(reading.text.name()),
              qPrintable(reading.background.name()), reading.ratio);

        // Back to how it was, for the next row.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setDown(false);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(false);
        widget->setAttribute(Qt::WA_UnderMouse, false);
        w.setFocus();

        QVERIFY2(reading.ratio >= 4.5, qPrintable(QString("%1:1").arg(reading.ratio, 0, 'f', 1)));
    }

    void cleanupTestCase() { fixture_.close(); }
};

// Sets up the theme named by the first argument, then runs the tests with the rest.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s palette|qt5ct|adwaita|stylesheet [Qt Test options]\n",
                     argv[0]);
        return 2;
    }
    for (const Setup& known : kSetups)
        if (known.name == std::string_view(argv[1])) setup = &known;
    if (setup == nullptr) {
        std::fprintf(stderr, "unknown setup %s\n", argv[1]);
        return 2;
    }
    QTemporaryDir config;
    std::vector<std::string> words{argv[0]};
    if (!setup->before(config.path(), words)) return 1;
    for (int i = 2; i < argc; ++i)
        words.emplace_back(argv[i]);
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    int count = int(words.size());
    QApplication app(count, args.data());
    WindowThemeTest test;
    return QTest::qExec(&test, count, args.data());
}

#include "window_theme_test.moc"
